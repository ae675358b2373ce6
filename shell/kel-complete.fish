# Tab completion of kel in fish; kel.fish loads it.
#
# After an option that takes a path, paths; for a word that begins with - or +, kel's options
# with their descriptions; otherwise the directory names kel knows that begin with the word
# (kel prints them itself when KEL_COMPLETE holds the word), and the directories here when it
# knows none.
function __kel_complete
    set -l cur (commandline -ct | string unescape)
    set -l prev (commandline -opc)[-1]
    switch $prev
        case -S +S -A -E -m -M -r -rmtree -x -c -C
            __fish_complete_directories $cur
            return
        case -f +f -n +n -xf
            __fish_complete_path $cur
            return
        case -z -d
            return
    end
    set -l names (KEL_COMPLETE=$cur command kel 2>/dev/null)
    if set -q names[1]
        printf '%s\n' $names
    else if not string match -q -- '[-+]*' $cur
        __fish_complete_directories $cur
    end
end
complete -c kel -f -a '(__kel_complete)'
