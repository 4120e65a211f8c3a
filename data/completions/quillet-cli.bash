# bash completion for quillet-cli                                    -*- shell-script -*-
# Commands, their options, and the files each one reads: Quillet documents (.quilx), the files
# import and text read (.txt, .text, .rtf, .rtfd folders), property lists.

_quillet_cli_files() {
    # $1: the extensions to offer, as "txt|rtf" (empty: every file); folders are always offered.
    local pattern=$1 cur=$2 IFS=$'\n' f
    for f in $(compgen -f -- "$cur"); do
        if [[ -d $f || -z $pattern || ${f,,} =~ \.($pattern)$ ]]; then
            COMPREPLY+=("$f")
        fi
    done
}

_quillet_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="dump check export export-all upgrade new import add list search cat rm set plist text update-check version"
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ " $commands " == *" ${COMP_WORDS[i]} "* ]]; then
            command=${COMP_WORDS[i]}
            break
        fi
    done
    COMPREPLY=()

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-h --help -V --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    case $command:$prev in
        list:--sort)
            COMPREPLY=($(compgen -W "name name:desc category category:desc creationDate creationDate:desc
                modificationDate modificationDate:desc" -- "$cur"))
            return ;;
        list:--compare) COMPREPLY=($(compgen -W "0 1 2" -- "$cur")); return ;;
        list:--search | list:--category | export:--note | update-check:--url) return ;;
        add:--title | add:--category | set:--title | set:--category | cat:--note | rm:--note | set:--note) return ;;
        add:--format) COMPREPLY=($(compgen -W "txt md html rtf" -- "$cur")); return ;;
        cat:--format) COMPREPLY=($(compgen -W "txt rtf html md" -- "$cur")); return ;;
        export:--format) COMPREPLY=($(compgen -W "rtf rtfd txt html md" -- "$cur")); return ;;
        export-all:--format) COMPREPLY=($(compgen -W "md html" -- "$cur")); return ;;
        export-all:-o | export-all:--output) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        export:-o | export:--output) _quillet_cli_files "" "$cur"; return ;;
    esac

    local options="-h --help"
    case $command in
        list) options+=" --search --category --sort --compare --json" ;;
        export) options+=" --note --format -o --output" ;;
        export-all) options+=" --format -o --output --force" ;;
        update-check) options+=" --url" ;;
        add) options+=" --title --category --format" ;;
        search) options+=" --json" ;;
        cat) options+=" --note --format" ;;
        rm) options+=" --note" ;;
        set) options+=" --note --title --category --lock --unlock" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # The position among the arguments that are not options decides what is asked for.
    local arguments=0
    for ((i = i + 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --search | --category | --sort | --compare | --note | --format | -o | --output | --url | --title) ((i++)) ;;
            -*) ;;
            *) ((arguments++)) ;;
        esac
    done
    case $command in
        dump | check | export | export-all | list | new | upgrade | cat | rm | set) _quillet_cli_files "quilx" "$cur" ;;
        search) ((arguments == 0)) && _quillet_cli_files "quilx" "$cur" ;;
        add)
            if ((arguments == 0)); then
                _quillet_cli_files "quilx" "$cur"
            elif ((arguments == 1)); then
                _quillet_cli_files "txt|text|rtf|rtfd|md|markdown|html|htm" "$cur"
            fi ;;
        import)
            if ((arguments == 0)); then
                _quillet_cli_files "quilx" "$cur"
            else
                _quillet_cli_files "txt|text|rtf|rtfd|md|markdown|html|htm|ctd|ctb|note" "$cur"
            fi ;;
        text) _quillet_cli_files "txt|text|rtf|rtfd" "$cur" ;;
        plist) _quillet_cli_files "" "$cur" ;;
    esac
}

complete -o filenames -F _quillet_cli quillet-cli
