# bash completion for k7rev                                 -*- shell-script -*-
#
# The subcommands, their options and their arguments are read from the help of the k7rev that
# is being completed (`k7rev --help`, `k7rev COMMAND --help`), so a new command completes as
# soon as it is built. Arguments the help calls a file complete to show files (*.SES, *.PRE)
# and folders, a folder argument to folders, an on/off argument to on and off.

# Prints the lines of one section ("Subcommands", "Options", "Positionals") of a help text.
_k7rev_section()
{
    local help=$1 section=$2 line inside=
    while IFS= read -r line; do
        if [[ $line == "$section:" ]]; then
            inside=1
        elif [[ -n $inside ]]; then
            [[ $line == "  "* ]] || break
            printf '%s\n' "$line"
        fi
    done <<<"$help"
}

# Sets _k7rev_help to the help text of the command line's program (and subcommand), cached.
_k7rev_help_of()
{
    local key="$1 $2"
    [[ -v _k7rev_help_cache ]] || declare -gA _k7rev_help_cache
    if [[ ! -v _k7rev_help_cache[$key] ]]; then
        _k7rev_help_cache[$key]=$("$1" ${2:+"$2"} --help 2>/dev/null)
    fi
    _k7rev_help=${_k7rev_help_cache[$key]}
}

# Completes show files and folders; with "any", every file.
_k7rev_files()
{
    local IFS=$'\n' kind=$1
    if [[ $kind == any ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    else
        COMPREPLY=($(compgen -d -- "$cur"))
        local f
        while IFS= read -r f; do
            [[ -f $f ]] && case ${f,,} in *.ses | *.pre) COMPREPLY+=("$f") ;; esac
        done < <(compgen -f -- "$cur")
    fi
    compopt -o filenames 2>/dev/null
}

# Completes one argument from its description in the help.
_k7rev_argument()
{
    local description=${1,,}
    case $description in
        *folder*) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null ;;
        *"on or off"*) COMPREPLY=($(compgen -W 'on off' -- "$cur")) ;;
        *"file to write"*) _k7rev_files any ;;
        *file*) _k7rev_files shows ;;
    esac
}

_k7rev()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]} command= i word
    COMPREPLY=()
    local _k7rev_help
    _k7rev_help_of "$program" ""
    local commands
    commands=$(_k7rev_section "$_k7rev_help" Subcommands | awk '{print $1}')

    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word != -* ]] && grep -qxF -- "$word" <<<"$commands"; then
            command=$word
            break
        fi
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return 0
    fi

    _k7rev_help_of "$program" "$command"
    local options line names name rest
    options=$(_k7rev_section "$_k7rev_help" Options)

    # The value of an option that takes one (its help shows a type after the name).
    if [[ $prev == -* ]]; then
        while IFS= read -r line; do
            read -r names rest <<<"$line"
            [[ ,$names, == *",$prev,"* ]] || continue
            if [[ $rest =~ ^[A-Z]+[[:space:]] && $rest != Excludes:* && $rest != Needs:* ]]; then
                _k7rev_argument "${rest#*  }"
                return 0
            fi
        done <<<"$options"
    fi

    if [[ $cur == -* ]]; then
        names=$(awk '{print $1}' <<<"$options" | tr ',' '\n')
        COMPREPLY=($(compgen -W "$names" -- "$cur"))
        return 0
    fi

    # Which positional argument this is: count the words that are not options or their values.
    local position=0 takesValue
    for ((i = i + 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            takesValue=$(awk -v o="$word" '{n = split($1, a, ","); for (k = 1; k <= n; k++) if (a[k] == o && $2 ~ /^[A-Z]+$/) print "yes"}' <<<"$options")
            [[ -n $takesValue ]] && ((i++))
            continue
        fi
        ((position++))
    done
    line=$(_k7rev_section "$_k7rev_help" Positionals | sed -n "$((position + 1))p")
    [[ -n $line ]] && _k7rev_argument "$(sed 's/^ *[^ ]*\( [A-Z]*\)* *//' <<<"$line")"
    return 0
}
complete -F _k7rev k7rev
