#include "driver/texts.h"

#include <cstdio>

#include "core/terminal.h"
#include "driver/licence_text.h"

namespace kel {

namespace {
constexpr const char* kUsage =
    "Usage: kel [drive:][dir] [-h] [-q] [-Q] [-b] [-l] [-c] [-e[e]] [-E <path>]\n"
    "       [-s] [-S <path>] [-a[a]] [-A <path>] [-u <username>] [-f <treefile>]\n"
    "       [-n <path>] [-i] [-d <drive>] [-[m|M|r|rmtree] <dir>] [-t]\n"
    "       [-v] [-g[d]] [-N] [-o] [-j] [-G <path>] [-z #] [-[#]] [+[#]] [=] [-w]\n"
    "       [-x <path>] [-xf <file>] [-k]\n"
    "  dir (partial) name of directory to change to.\n"
    "      Wildcards *, ? and [SET] are supported!\n"
    "  -h  show this Help                 -m  Make <dir>, add to treefile\n"
    "  -q  unQuiet operation              -M  Make <dir>, add to extra treefile\n"
    "  -Q  Quieter operation              -r  Remove <dir>, (-rmtree recursive)\n"
    "  -u  use User's treefile (+u add)   -c  direct CD mode\n"
    "  -f  use extra treeFile (+f add)    -l  aLias current dir\n"
    "  -n  use relative treefile (+n add) -b  Ban current path\n"
    "  -s  (re)Scan disk from $HOME       -v  print Version info\n"
    "  -S  Scan disk from <path> (+S rel) -L  print software license\n"
    "  -a  Add current path to treedata   -e  add current path to Extra treedata\n"
    "  -A  Add tree from <path>           -E  add tree from <path> to Extra treedata\n"
    "  -   Push dir (# times)             -i  Ignore case (+i regard case)\n"
    "  +   Pop dir (# times)              -d  set <Drive> for stack & go files (DOS)\n"
    "  =   Show stack                     -z  set max stack siZe\n"
    "  -w  Wild matching only             -N  use Numbers\n"
    "  -o  use stdOut                     -g  Graphics  -gd  dump tree\n"
    "  -j  Just go mode                   -G  set path Go-script  -GN  No Go-script\n"
    "  -x  eXclude path during disk scan  -k  Keep paths\n"
    "  -xf eXclude paths from File\n";
}  // namespace

void printUsage() {
  std::printf("kel  %s  (%s) - Kelroam (32 bit)\n", kVersion, kVersionDate);
  std::fputs(kUsage, stdout);
}

void printVersion() {
  std::printf("kel %s (%s) - Kelroam\n", kVersion, kVersionDate);
  std::fputs("Chdir for Dos and Unix.\n\n", stdout);
  std::printf("Linux %d bit version.\n", static_cast<int>(sizeof(void*) * 8));
  std::printf("Interface: %s\n", cursesVersion().c_str());
  std::fputs("See also file kel.txt\n\n", stdout);
  std::fputs("The latest version and its documentation are described in:\n", stdout);
  std::printf("%s\n", kDocAddress);
}

void printLicence() {
  std::printf("kel %s (%s) - Kelroam\n", kVersion, kVersionDate);
  std::fputs("Chdir for Dos and Unix.\n", stdout);
  std::fputs(kLicenceText, stdout);
}

}  // namespace kel
