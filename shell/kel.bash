# kel for bash and zsh. Load it from ~/.bashrc or ~/.zshrc:
#     source /usr/local/share/kel/kel.bash
#
# A program cannot change its shell's directory, so `kel` runs the real program with KELGOFILE
# naming a private temporary file, then changes to the directory the program wrote there. The
# file holds a path, never code: nothing from it is evaluated.
kel() {
    local __kel_go __kel_dir __kel_rc __kel_trap=
    if [ -n "${ZSH_VERSION-}" ]; then
        setopt localoptions localtraps
    else
        __kel_trap=$(trap -p INT)
    fi
    __kel_go=$(command mktemp "${TMPDIR:-/tmp}/kel.XXXXXXXX") || return 1
    # Ctrl-C while kel runs: the function still goes on below and removes the file.
    trap 'command rm -f -- "$__kel_go"' INT
    KELGOFILE=$__kel_go command kel "$@"
    __kel_rc=$?
    __kel_dir=
    if [ -s "$__kel_go" ]; then
        # The guard keeps a name's own trailing line feeds; then the file's line feed goes.
        __kel_dir=$(command cat -- "$__kel_go"; printf x)
        __kel_dir=${__kel_dir%?x}
    fi
    command rm -f -- "$__kel_go"
    if [ -z "${ZSH_VERSION-}" ]; then
        if [ -n "$__kel_trap" ]; then eval "$__kel_trap"; else trap - INT; fi
    fi
    if [ -n "$__kel_dir" ]; then
        builtin cd -- "$__kel_dir" || return
    fi
    return $__kel_rc
}

# Tab completion, from the file beside this one.
if [ -n "${ZSH_VERSION-}" ]; then
    eval 'source "${${(%):-%x}:A:h}/kel-complete.zsh"'
elif [ -n "${BASH_VERSION-}" ]; then
    if [[ ${BASH_SOURCE[0]} == */* ]]; then
        source "${BASH_SOURCE[0]%/*}/kel-complete.bash"
    else
        source ./kel-complete.bash
    fi
fi
