# Tab completion of kel in zsh; kel.bash loads it.
#
# After an option that takes a path, paths; for a word that begins with - or +, kel's options
# with their descriptions; otherwise the directory names kel knows that begin with the word,
# letter case ignored (kel prints them itself when KEL_COMPLETE holds the word), and the
# directories here when it knows none.
_kel() {
    local cur=${(Q)PREFIX} prev=${words[CURRENT-1]} line
    local -a lines options
    case $prev in
        (-S|+S|-A|-E|-m|-M|-r|-rmtree|-x|-c|-C) _files -/; return ;;
        (-f|+f|-n|+n|-xf) _files; return ;;
        (-z|-d) return 1 ;;
    esac
    lines=("${(@f)$(KEL_COMPLETE=$cur command kel 2>/dev/null)}")
    lines=(${lines:#})
    if [[ $cur == [-+]* ]]; then
        for line in $lines; do
            options+=("${${line%%$'\t'*}//:/\\:}:${line#*$'\t'}")
        done
        _describe -t options 'kel option' options
        return
    fi
    if (( $#lines )); then
        compadd -M 'm:{a-zA-Z}={A-Za-z}' -a lines
    else
        _files -/
    fi
}

# compdef comes with compinit; when that has not run yet, register once it has, before the
# first prompt.
if (( $+functions[compdef] )); then
    compdef _kel kel
else
    __kel_compdef() {
        (( $+functions[compdef] )) && compdef _kel kel
        add-zsh-hook -d precmd __kel_compdef
        unfunction __kel_compdef
    }
    autoload -Uz add-zsh-hook
    add-zsh-hook precmd __kel_compdef
fi
