# fish completion for quillet-cli: commands, their options, and the files each one reads.

set -l commands dump check export export-all upgrade new import add list search cat rm set plist text update-check version

function __quillet_cli_files --argument-names pattern
    set -l token (commandline -ct)
    for f in $token*
        if test -d $f
            echo $f/
        else if string match -qri -- $pattern $f
            echo $f
        end
    end
end

complete -c quillet-cli -f
complete -c quillet-cli -s h -l help -d 'Show the help and exit'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'Print the version and exit'

complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a dump -d 'Print a document as JSON'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a check -d 'Validate a document'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a export -d 'Export one note as RTF, RTFD, text, HTML or Markdown'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a export-all -d 'Export every note into a folder as Markdown or HTML'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a upgrade -d 'Save a document in the current format'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a new -d 'Create an empty document'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a import -d 'Add files as new notes'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a add -d 'Add one note from a file or standard input'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a list -d 'Print the notes as the note table shows them'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a search -d 'Find the notes whose title or text holds a text'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a cat -d 'Print one note to standard output'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a rm -d 'Remove notes'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a set -d 'Change the title, category or lock of a note'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a plist -d 'Print a property list as XML'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a text -d 'Print the plain text of an RTF, text or RTFD file'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a update-check -d 'Ask the update servers for a newer release'
complete -c quillet-cli -n "not __fish_seen_subcommand_from $commands" -a version -d 'Print the version of quillet-cli'

# Documents, then the files that become notes or whose text is printed.
complete -c quillet-cli -n "__fish_seen_subcommand_from dump check export export-all upgrade new list search cat rm set" -a '(__quillet_cli_files "\.quilx\$")'
complete -c quillet-cli -n "__fish_seen_subcommand_from add" -a '(__quillet_cli_files "\.(quilx|txt|text|rtf|rtfd|md|markdown|html|htm)\$")'
complete -c quillet-cli -n "__fish_seen_subcommand_from import" -a '(__quillet_cli_files "\.(quilx|txt|text|rtf|rtfd|md|markdown|html|htm|ctd|ctb|note)\$")'
complete -c quillet-cli -n "__fish_seen_subcommand_from text" -a '(__quillet_cli_files "\.(txt|text|rtf|rtfd)\$")'
complete -c quillet-cli -n "__fish_seen_subcommand_from plist" -F

complete -c quillet-cli -n "__fish_seen_subcommand_from list" -l search -x -d 'Only notes whose title or text contains TEXT'
complete -c quillet-cli -n "__fish_seen_subcommand_from list" -l category -x -d 'Only notes of this category'
complete -c quillet-cli -n "__fish_seen_subcommand_from list" -l sort -x -a 'name name:desc category category:desc creationDate creationDate:desc modificationDate modificationDate:desc' -d 'Order of the notes'
complete -c quillet-cli -n "__fish_seen_subcommand_from list" -l compare -x -a '0\t"character order" 1\tlocalised 2\t"localised ignoring case"' -d 'Text comparison'
complete -c quillet-cli -n "__fish_seen_subcommand_from list" -l json -d 'Print a JSON array'

complete -c quillet-cli -n "__fish_seen_subcommand_from export" -l note -x -d 'Index or id of the note'
complete -c quillet-cli -n "__fish_seen_subcommand_from export" -l format -x -a 'rtf rtfd txt html md' -d 'The format to write'
complete -c quillet-cli -n "__fish_seen_subcommand_from export" -s o -l output -r -F -d 'The file or .rtfd folder to write'

complete -c quillet-cli -n "__fish_seen_subcommand_from export-all" -l format -x -a 'md html' -d 'The format to write'
complete -c quillet-cli -n "__fish_seen_subcommand_from export-all" -s o -l output -r -a '(__fish_complete_directories)' -d 'The folder to write'
complete -c quillet-cli -n "__fish_seen_subcommand_from export-all" -l force -d 'Write into a folder that holds files, replacing nothing'

complete -c quillet-cli -n "__fish_seen_subcommand_from update-check" -l url -x -d 'Ask this address instead of the update servers'

complete -c quillet-cli -n "__fish_seen_subcommand_from add" -l title -x -d 'The title of the note'
complete -c quillet-cli -n "__fish_seen_subcommand_from add" -l category -x -d 'File it under this category'
complete -c quillet-cli -n "__fish_seen_subcommand_from add" -l format -x -a 'txt md html rtf' -d 'How to read the input'

complete -c quillet-cli -n "__fish_seen_subcommand_from search" -l json -d 'Print a JSON array'

complete -c quillet-cli -n "__fish_seen_subcommand_from cat" -l note -x -d 'Index or id of the note'
complete -c quillet-cli -n "__fish_seen_subcommand_from cat" -l format -x -a 'txt rtf html md' -d 'The format to print'

complete -c quillet-cli -n "__fish_seen_subcommand_from rm" -l note -x -d 'Index or id of a note'

complete -c quillet-cli -n "__fish_seen_subcommand_from set" -l note -x -d 'Index or id of the note'
complete -c quillet-cli -n "__fish_seen_subcommand_from set" -l title -x -d 'The new title'
complete -c quillet-cli -n "__fish_seen_subcommand_from set" -l category -x -d 'File it under this category'
complete -c quillet-cli -n "__fish_seen_subcommand_from set" -l lock -d 'Prevent editing the note'
complete -c quillet-cli -n "__fish_seen_subcommand_from set" -l unlock -d 'Allow editing the note'
