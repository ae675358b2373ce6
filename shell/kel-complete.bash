# Tab completion of kel in bash; kel.bash loads it.
#
# After an option that takes a path, paths; for a word that begins with - or +, kel's options;
# otherwise the directory names kel knows that begin with the word (kel prints them itself when
# KEL_COMPLETE holds the word), and the directories here when it knows none.
_kel_complete() {
    local word=${2-} cur= prev=${3-} line
    # The word as typed, without its quoting: a leading quote and backslash escapes.
    word=${word#[\"\']}
    while [[ $word =~ ^([^\\]*)\\(.)(.*)$ ]]; do
        cur+=${BASH_REMATCH[1]}${BASH_REMATCH[2]}
        word=${BASH_REMATCH[3]}
    done
    cur+=$word
    COMPREPLY=()
    case $prev in
        -S|+S|-A|-E|-m|-M|-r|-rmtree|-x|-c|-C)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        -f|+f|-n|+n|-xf)
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        -z|-d) return ;;
    esac
    if [[ $cur == [-+]* ]]; then
        while IFS= read -r line; do
            COMPREPLY+=("${line%%$'\t'*}")
        done < <(KEL_COMPLETE=$cur command kel 2>/dev/null)
        return
    fi
    compopt -o filenames
    mapfile -t COMPREPLY < <(KEL_COMPLETE=$cur command kel 2>/dev/null)
    if [ "${#COMPREPLY[@]}" -eq 0 ]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
}
complete -F _kel_complete kel
