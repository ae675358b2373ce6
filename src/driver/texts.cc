/*
 * Holds the fixed texts that kel prints on standard output, and the option table used for
 * completion. The usage, version and licence printers each start with a line giving the version
 * and its date, then write their own body. The usage text and the version text also report the
 * build's address width. printOptionCandidates reads only kOptionHelp and never the usage text, so
 * a new option has to be added to both by hand.
 */
#include "driver/texts.h"

#include <cstdio>

#include "core/terminal.h"
#include "driver/licence_text.h"

namespace kel {

namespace {
// The usage text, written out exactly as it stands after the header line; every line carries its
// own newline, so fputs adds none.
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
// One completion entry: the option word as the user types it, and the one-line description printed
// after a tab.
struct OptionHelp {
  const char* option;
  const char* help;
};

// The options a user types, for completion.
constexpr OptionHelp kOptionHelp[] = {
    {"-", "step back on the stack (-N: N steps)"},
    {"+", "step forward on the stack (+N: N steps)"},
    {"-a", "add the current directory to the index"},
    {"-aa", "add the current directory and its parents to the index"},
    {"-A", "add the tree below a path to the index"},
    {"-b", "ban the current directory"},
    {"-c", "enter an existing directory directly"},
    {"-e", "add the current directory to the extra index"},
    {"-ee", "add the current directory and its parents to the extra index"},
    {"-E", "add the tree below a path to the extra index"},
    {"-f", "search this tree-data file instead of the index"},
    {"+f", "search this tree-data file as well"},
    {"-g", "choose in the tree browser"},
    {"-gd", "print the tree of all known directories"},
    {"-h", "show the usage text"},
    {"--help", "show the usage text"},
    {"-i", "ignore letter case (the default)"},
    {"+i", "regard letter case"},
    {"-j", "just go: the match after the current directory"},
    {"-k", "keep directories that cannot be entered in the index"},
    {"-l", "give the current directory an alias"},
    {"-L", "print the licence"},
    {"-m", "make a directory and add it to the index"},
    {"-M", "make a directory and add it to the index"},
    {"-n", "search this relative tree-data file instead"},
    {"+n", "search this relative tree-data file as well"},
    {"-N", "number the rows of the full-screen list"},
    {"-o", "choose on the numbered console list"},
    {"-q", "print every match found"},
    {"-Q", "no arrow line"},
    {"-r", "remove an empty directory"},
    {"-rmtree", "remove a directory tree, after asking"},
    {"-s", "rescan the home directory"},
    {"-S", "scan from a path into the index"},
    {"+S", "scan a path into its own rtdata.kel and search that"},
    {"-v", "print the version"},
    {"--version", "print the version"},
    {"-w", "wild matches only"},
    {"-x", "exclude a path from the scans that follow"},
    {"-xf", "exclude the paths listed in a file"},
    {"-z", "maximum size of the stack"},
};
// The width of this build's addresses.
int buildBits() { return static_cast<int>(sizeof(void*) * 8); }
}  // namespace

void printOptionCandidates(std::string_view typed) {
  // Entries come out in table order. substr clamps to the option's length, so a typed word longer
  // than the option never matches, while an empty word lists every entry; typing "-r" prints both
  // "-r" and "-rmtree", and "-x" prints "-x" and "-xf".
  for (const auto& o : kOptionHelp)
    if (std::string_view(o.option).substr(0, typed.size()) == typed)
      std::printf("%s\t%s\n", o.option, o.help);
}

void printUsage() {
  // buildBits is the pointer size in bits, so a build with 8-byte pointers reports 64.
  std::printf("kel  %s  (%s) - Kelroam (%d bit)\n", kVersion, kVersionDate, buildBits());
  std::fputs(kUsage, stdout);
}

void printVersion() {
  // Unlike the usage header, this line has no bit count; the width is printed on its own line two
  // lines further down.
  std::printf("kel %s (%s) - Kelroam\n", kVersion, kVersionDate);
  std::fputs("Chdir for Dos and Unix.\n\n", stdout);
  std::printf("Linux %d bit version.\n", buildBits());
  // cursesVersion comes from the terminal seam and names the screen interface; its string is a
  // temporary, so c_str() is valid only during this call.
  std::printf("Interface: %s\n", cursesVersion().c_str());
  std::fputs("See also file kel.txt\n\n", stdout);
  std::fputs("The manual (also: man kel) is installed as:\n", stdout);
  // kManualText comes from licence_text.h and is printed as it stands, with one newline added.
  std::printf("%s\n", kManualText);
}

void printLicence() {
  std::printf("kel %s (%s) - Kelroam\n", kVersion, kVersionDate);
  std::fputs("Chdir for Dos and Unix.\n", stdout);
  // kLicenceText is written with fputs, so it must carry its own line endings; no newline is added
  // after it.
  std::fputs(kLicenceText, stdout);
}

}  // namespace kel
