# kel for fish. Load it from ~/.config/fish/config.fish:
#     source /usr/local/share/kel/kel.fish
#
# A program cannot change its shell's directory, so `kel` runs the real program with KELGOFILE
# naming a private temporary file, then changes to the directory the program wrote there. The
# file holds a path, never code: nothing from it is evaluated.
function kel --description 'Change directory by part of its name'
    set -l tmp /tmp
    set -q TMPDIR; and test -n "$TMPDIR"; and set tmp $TMPDIR
    set -l go (command mktemp "$tmp/kel.XXXXXXXX"); or return 1
    KELGOFILE=$go command kel $argv
    set -l rc $status
    set -l dir
    if test -s "$go"
        # One path and the line feed kel wrote after it. Exactly that one line feed goes: a
        # name may end in line feeds of its own. (Every string subcommand adds a line feed to
        # what it prints, so the path is cut by length.)
        set -l raw (string split0 < "$go")
        set -l keep (string length -- "$raw")
        string match -qr '\n\z' -- "$raw"; and set keep (math $keep - 1)
        set dir (printf "%.$keep"s "$raw" | string collect -N)
    end
    command rm -f -- "$go"
    if test -n "$dir"
        cd -- "$dir"; or return
    end
    return $rc
end

# Tab completion, from the file beside this one.
source (status dirname)/kel-complete.fish
