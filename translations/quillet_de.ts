<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>About</name>
    <message>
        <source>Free format notes</source>
        <translation>Notizen in freier Form</translation>
    </message>
    <message>
        <source>Copyright © 2026 The Quillet authors.</source>
        <translation>Copyright © 2026 die Autoren von Quillet.</translation>
    </message>
</context>
<context>
    <name>Alert</name>
    <message>
        <source>Preference was set to open at startup a document without specifying it</source>
        <translation>In den Einstellungen ist festgelegt, beim Start ein Dokument zu öffnen, aber es ist keines angegeben</translation>
    </message>
    <message>
        <source>You can fix the problem in the preferences</source>
        <translation>Das lässt sich in den Einstellungen beheben</translation>
    </message>
    <message>
        <source>Open Preferences</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The system is negating the access to the document selected to be opened at startup</source>
        <translation>Das System verweigert den Zugriff auf das Dokument, das beim Start geöffnet werden soll</translation>
    </message>
    <message>
        <source>It must be re-selected in the preferences</source>
        <translation>Es muss in den Einstellungen erneut ausgewählt werden</translation>
    </message>
    <message>
        <source>The selected note will be removed from the document</source>
        <translation>Die ausgewählte Notiz wird aus dem Dokument entfernt</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Are you sure to delete the selected notes?
The Operation is not undoable</source>
        <translation>Sollen die ausgewählten Notizen wirklich gelöscht werden?
Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Delete Selected Notes</source>
        <translation>Ausgewählte Notizen löschen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Go to Download Last Version</source>
        <translation>Zum Download der neuesten Version</translation>
    </message>
    <message>
        <source>The document you requested to open was created with a more recent version of this application</source>
        <translation>Das Dokument, das geöffnet werden soll, wurde mit einer neueren Version dieses Programms erstellt</translation>
    </message>
    <message>
        <source>To open this file you need a release of this application equal or successive to the one used to create this file.

Probably you are using an outdated release.
You can download for free the last version of this application from our site</source>
        <translation>Zum Öffnen dieser Datei wird dieselbe oder eine neuere Version dieses Programms benötigt als die, mit der sie erstellt wurde.

Vermutlich ist die verwendete Version veraltet.
Die neueste Version gibt es kostenlos auf unserer Website</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Download Update</source>
        <translation>Aktualisierung herunterladen</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>Download-Seite</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>You are using the latest available release.
If you like, you can go to the Veltrano download page to manually check it.

Visit us and see all the OS X software we have available.
We are one of the developers in the world with more OS X apps!
</source>
        <translation>Sie verwenden die neueste verfügbare Version.
Wenn Sie möchten, können Sie das auf der Download-Seite von Veltrano selbst nachprüfen.

Besuchen Sie uns und entdecken Sie all unsere OS-X-Programme.
Wir gehören zu den Entwicklern mit den meisten OS-X-Programmen weltweit!
</translation>
    </message>
    <message>
        <source>Go to Veltrano Download Page</source>
        <translation>Zur Veltrano-Download-Seite</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>It was not possible to enstablish a internet connection on the net with the Veltrano upgrade server. Check your internet connection or try later.</source>
        <translation>Es konnte keine Verbindung zum Aktualisierungsserver von Veltrano hergestellt werden. Bitte die Internetverbindung prüfen oder es später erneut versuchen.</translation>
    </message>
    <message>
        <source>Suggested option is to have the update report enabled.
Use the Preference Dialog to enable this feature.</source>
        <translation>Empfohlen ist, die Benachrichtigung über Aktualisierungen einzuschalten.
Das geht in den Einstellungen.</translation>
    </message>
    <message>
        <source>Veltrano Site</source>
        <translation>Veltrano-Website</translation>
    </message>
    <message>
        <source>Converting all the content in plain text?</source>
        <translation>Den gesamten Inhalt in reinen Text umwandeln?</translation>
    </message>
    <message>
        <source>Making a rich text content plain will lose all text styles (such as fonts and colors), images, attachments and document properties.</source>
        <translation>Beim Umwandeln in reinen Text gehen alle Textstile (etwa Schriften und Farben), Bilder, Anhänge und Dokumenteigenschaften verloren.</translation>
    </message>
    <message>
        <source>Files without an extension can&apos;t be handled</source>
        <translation>Dateien ohne Endung können nicht verarbeitet werden</translation>
    </message>
    <message>
        <source>This kind of files can&apos;t be handled</source>
        <translation>Dateien dieser Art können nicht verarbeitet werden</translation>
    </message>
    <message>
        <source>Delete selected note?
&quot;%1&quot;</source>
        <translation>Ausgewählte Notiz löschen?
„%1“</translation>
    </message>
    <message numerus="yes">
        <source>Delete the %n selected notes</source>
        <comment>Delete the selected note</comment>
        <translation>
            <numerusform>Die ausgewählte Notiz löschen</numerusform>
            <numerusform>Die %n ausgewählten Notizen löschen</numerusform>
        </translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be saved.</source>
        <translation>Die Datei „%1“ konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>There is an update available for %1</source>
        <translation>Für %1 ist eine Aktualisierung verfügbar</translation>
    </message>
    <message>
        <source>You are using release: %1
Latest available release is: %2
Veltrano recommends to use always the latest release</source>
        <translation>Verwendete Version: %1
Neueste verfügbare Version: %2
Veltrano empfiehlt, immer die neueste Version zu verwenden</translation>
    </message>
    <message>
        <source>%1 is up to date</source>
        <translation>%1 ist auf dem neuesten Stand</translation>
    </message>
    <message>
        <source>%1 was not able to connect to the Veltrano server</source>
        <translation>%1 konnte keine Verbindung zum Veltrano-Server herstellen</translation>
    </message>
    <message numerus="yes">
        <source>It is more then %n days this app doesn&apos;t report to you for updates.
Would you like that %1 informs you now for any available update?</source>
        <comment>It is more then %n day this app doesn&apos;t report to you for updates.
Would you like that %1 informs you now for any available update?</comment>
        <translation>
            <numerusform>Seit mehr als %n Tag hat dieses Programm nicht über Aktualisierungen berichtet.
Soll %1 Sie ab jetzt über verfügbare Aktualisierungen informieren?</numerusform>
            <numerusform>Seit mehr als %n Tagen hat dieses Programm nicht über Aktualisierungen berichtet.
Soll %1 Sie ab jetzt über verfügbare Aktualisierungen informieren?</numerusform>
        </translation>
    </message>
    <message>
        <source>Would you like that %1 informs you now for any available update?</source>
        <translation>Soll %1 Sie ab jetzt über verfügbare Aktualisierungen informieren?</translation>
    </message>
    <message>
        <source>Updates come from the package manager</source>
        <translation>Aktualisierungen kommen über die Paketverwaltung</translation>
    </message>
    <message>
        <source>This copy of %1 does not look for updates itself: newer releases come, like the rest of your system&apos;s software, from its package manager.</source>
        <translation>Diese Kopie von %1 sucht nicht selbst nach Aktualisierungen: Neuere Versionen kommen wie die übrige Software Ihres Systems über dessen Paketverwaltung.</translation>
    </message>
    <message>
        <source>The Dropped file has not an extension specifying the kind of data inside
Handled files are: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb .note and folders</source>
        <translation>Die abgelegte Datei hat keine Endung, die die Art ihres Inhalts angibt
Unterstützt werden: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb .note und Ordner</translation>
    </message>
    <message>
        <source>The Dropped file has extension: %1
Handled files are: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb .note and folders</source>
        <translation>Die abgelegte Datei hat die Endung: %1
Unterstützt werden: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb .note und Ordner</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Don&apos;t Save</source>
        <translation>Nicht speichern</translation>
    </message>
    <message>
        <source>The document “%1” was saved.</source>
        <translation>Das Dokument „%1“ wurde gespeichert.</translation>
    </message>
    <message>
        <source>The document “%1” could not be saved.</source>
        <translation>Das Dokument „%1“ konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Recover the unsaved changes to “%1”?</source>
        <translation>Die nicht gespeicherten Änderungen an „%1“ wiederherstellen?</translation>
    </message>
    <message>
        <source>The document was never saved.</source>
        <translation>Das Dokument wurde nie gespeichert.</translation>
    </message>
    <message>
        <source>The document is “%1”.</source>
        <translation>Das Dokument ist „%1“.</translation>
    </message>
    <message>
        <source>Quillet ended before these changes were saved (last change %1).</source>
        <translation>Quillet wurde beendet, bevor diese Änderungen gespeichert waren (letzte Änderung %1).</translation>
    </message>
    <message>
        <source>Recover opens them in a window for you to save. Discard deletes them for good. Later asks again at the next start.</source>
        <translation>„Wiederherstellen“ öffnet sie in einem Fenster, damit Sie sie speichern können. „Verwerfen“ löscht sie endgültig. „Später“ fragt beim nächsten Start erneut.</translation>
    </message>
    <message>
        <source>The changes could not be recovered.</source>
        <translation>Die Änderungen konnten nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>%1. They are kept and offered again at the next start.</source>
        <translation>%1. Sie bleiben erhalten und werden beim nächsten Start erneut angeboten.</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>Zusammenführen</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Quillet keeps free-format notes in .quilx documents.</source>
        <translation>Quillet verwahrt Notizen in freier Form in .quilx-Dokumenten.</translation>
    </message>
    <message>
        <source>Documents to open, each in a window of its own.</source>
        <translation>Zu öffnende Dokumente, jedes in einem eigenen Fenster.</translation>
    </message>
    <message>
        <source>Try “quillet --help” for the options.</source>
        <translation>Die Optionen zeigt „quillet --help“.</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>It is not a Quillet document.</source>
        <translation>Es ist kein Quillet-Dokument.</translation>
    </message>
    <message>
        <source>The document is damaged: its notes cannot be read.</source>
        <translation>Das Dokument ist beschädigt: Seine Notizen lassen sich nicht lesen.</translation>
    </message>
    <message>
        <source>The file cannot be read: %1.</source>
        <translation>Die Datei lässt sich nicht lesen: %1.</translation>
    </message>
</context>
<context>
    <name>DocumentMerge</name>
    <message>
        <source>(conflict %1)</source>
        <translation>(Konflikt %1)</translation>
    </message>
    <message>
        <source>%1 (conflict %2)</source>
        <translation>%1 (Konflikt %2)</translation>
    </message>
</context>
<context>
    <name>Export</name>
    <message>
        <source>cannot make the folder: %1</source>
        <translation>der Ordner kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>the note&apos;s text cannot be decoded</source>
        <translation>der Text der Notiz kann nicht entschlüsselt werden</translation>
    </message>
    <message>
        <source>not a folder</source>
        <translation>kein Ordner</translation>
    </message>
    <message>
        <source>cannot read the folder: %1</source>
        <translation>der Ordner kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the folder is not empty; nothing was written</source>
        <translation>der Ordner ist nicht leer; es wurde nichts geschrieben</translation>
    </message>
</context>
<context>
    <name>Import</name>
    <message>
        <source>the file is larger than %1, the most an import reads</source>
        <translation>die Datei ist größer als %1, das Höchstmaß für einen Import</translation>
    </message>
    <message>
        <source>not a kind of file Quillet imports</source>
        <translation>keine Dateiart, die Quillet importiert</translation>
    </message>
    <message>
        <source>cannot read the folder: %1</source>
        <translation>der Ordner kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>cannot read the file: %1</source>
        <translation>die Datei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>cannot open the file</source>
        <translation>die Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>cannot read the file</source>
        <translation>die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>no such file or folder</source>
        <translation>keine solche Datei und kein solcher Ordner</translation>
    </message>
    <message>
        <source>a link to a file outside the chosen folder is not followed</source>
        <translation>einer Verknüpfung auf eine Datei außerhalb des gewählten Ordners wird nicht gefolgt</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be imported</source>
        <comment>1 file could not be imported</comment>
        <translation>
            <numerusform>%n Datei konnte nicht importiert werden</numerusform>
            <numerusform>%n Dateien konnten nicht importiert werden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <comment>and %n more</comment>
        <translation>
            <numerusform>und %n weitere</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>Software Update…</source>
        <translation>Softwareaktualisierung…</translation>
    </message>
    <message>
        <source>All Categories</source>
        <translation>Alle Kategorien</translation>
    </message>
    <message>
        <source>Show Category</source>
        <translation>Kategorie anzeigen</translation>
    </message>
    <message>
        <source>Prevent Editing</source>
        <translation>Bearbeiten verhindern</translation>
    </message>
    <message>
        <source>Allow Editing</source>
        <translation>Bearbeiten erlauben</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Please select a file or change startup option</source>
        <translation>Bitte eine Datei auswählen oder die Startoption ändern</translation>
    </message>
    <message>
        <source>Stale bookmark. Please re-select</source>
        <translation>Veraltetes Lesezeichen. Bitte erneut auswählen</translation>
    </message>
    <message>
        <source>Not valid bookmark. Please re-select</source>
        <translation>Ungültiges Lesezeichen. Bitte erneut auswählen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisierung</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Create a New Document</source>
        <translation>Ein neues Dokument anlegen</translation>
    </message>
    <message>
        <source>Show the Open Dialog Unless a Document Is Open</source>
        <translation>Den Öffnen-Dialog zeigen, wenn kein Dokument offen ist</translation>
    </message>
    <message>
        <source>Show the Open Dialog</source>
        <translation>Den Öffnen-Dialog zeigen</translation>
    </message>
    <message>
        <source>Exact (character codes)</source>
        <translation>Exakt (Zeichencodes)</translation>
    </message>
    <message>
        <source>Language Order</source>
        <translation>Sprachliche Reihenfolge</translation>
    </message>
    <message>
        <source>Language Order, Ignoring Case</source>
        <translation>Sprachliche Reihenfolge, ohne Groß-/Kleinschreibung</translation>
    </message>
    <message>
        <source>Clear Menu</source>
        <translation>Liste leeren</translation>
    </message>
    <message>
        <source>Importing notes…</source>
        <translation>Notizen werden importiert…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Import Folder</source>
        <translation>Ordner importieren</translation>
    </message>
    <message>
        <source>Export Note as Markdown</source>
        <translation>Notiz als Markdown exportieren</translation>
    </message>
    <message>
        <source>Markdown (*.md)</source>
        <translation>Markdown (*.md)</translation>
    </message>
    <message>
        <source>The note could not be exported.</source>
        <translation>Die Notiz konnte nicht exportiert werden.</translation>
    </message>
    <message>
        <source>Export All Notes</source>
        <translation>Alle Notizen exportieren</translation>
    </message>
    <message>
        <source>Export every note as Markdown or as HTML?</source>
        <translation>Alle Notizen als Markdown oder als HTML exportieren?</translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation>Markdown</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Some notes could not be exported.</source>
        <translation>Einige Notizen konnten nicht exportiert werden.</translation>
    </message>
    <message>
        <source>Open Selected Document</source>
        <translation>Ausgewähltes Dokument öffnen</translation>
    </message>
    <message>
        <source>Notes (*.md *.markdown *.html *.htm *.txt *.text *.rtf *.rtfd *.ctd *.ctb *.note *.enex *.jex *.json);;Markdown (*.md *.markdown);;Web pages (*.html *.htm);;CherryTree (*.ctd *.ctb);;Evernote (*.enex);;Joplin (*.jex);;Simplenote (*.json);;Gnote and Tomboy notes (*.note);;Text and RTF (*.txt *.text *.rtf *.rtfd)</source>
        <translation>Notizen (*.md *.markdown *.html *.htm *.txt *.text *.rtf *.rtfd *.ctd *.ctb *.note *.enex *.jex *.json);;Markdown (*.md *.markdown);;Webseiten (*.html *.htm);;CherryTree (*.ctd *.ctb);;Evernote (*.enex);;Joplin (*.jex);;Simplenote (*.json);;Gnote- und Tomboy-Notizen (*.note);;Text und RTF (*.txt *.text *.rtf *.rtfd)</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>&amp;Print…</source>
        <translation>&amp;Drucken…</translation>
    </message>
    <message>
        <source>Print Pre&amp;view…</source>
        <translation>D&amp;ruckvorschau…</translation>
    </message>
    <message>
        <source>Export as P&amp;DF…</source>
        <translation>Als &amp;PDF exportieren…</translation>
    </message>
</context>
<context>
    <name>SearchBar</name>
    <message>
        <source>No notes in “%1” contain “%2”</source>
        <translation>Keine Notiz in „%1“ enthält „%2“</translation>
    </message>
    <message numerus="yes">
        <source>%n notes in “%1” containing “%2”</source>
        <comment>One note in “%1” containing “%2”</comment>
        <translation>
            <numerusform>Eine Notiz in „%1“ mit „%2“</numerusform>
            <numerusform>%n Notizen in „%1“ mit „%2“</numerusform>
        </translation>
    </message>
    <message>
        <source>No notes in “%1”</source>
        <translation>Keine Notizen in „%1“</translation>
    </message>
    <message numerus="yes">
        <source>%n notes in “%1”</source>
        <comment>One note in “%1”</comment>
        <translation>
            <numerusform>Eine Notiz in „%1“</numerusform>
            <numerusform>%n Notizen in „%1“</numerusform>
        </translation>
    </message>
    <message>
        <source>No notes contain “%1”</source>
        <translation>Keine Notiz enthält „%1“</translation>
    </message>
    <message numerus="yes">
        <source>%n notes containing “%1”</source>
        <comment>One note containing “%1”</comment>
        <translation>
            <numerusform>Eine Notiz mit „%1“</numerusform>
            <numerusform>%n Notizen mit „%1“</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n notes</source>
        <comment>One note</comment>
        <translation>
            <numerusform>Eine Notiz</numerusform>
            <numerusform>%n Notizen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncConflicts</name>
    <message numerus="yes">
        <source>Merge %n conflicting copies into “%1”?</source>
        <comment>Merge the conflicting copy into “%1”?</comment>
        <translation>
            <numerusform>Die Konfliktkopie in „%1“ übernehmen?</numerusform>
            <numerusform>Die %n Konfliktkopien in „%1“ übernehmen?</numerusform>
        </translation>
    </message>
    <message>
        <source>A sync program kept changes made elsewhere at the same time in separate files beside this document. Merging adds their notes to it; a note changed on both sides is kept twice, so nothing is lost. The merged copies are moved to the trash.</source>
        <translation>Ein Synchronisationsprogramm hat gleichzeitig anderswo gemachte Änderungen in eigenen Dateien neben diesem Dokument abgelegt. Beim Zusammenführen kommen ihre Notizen hinzu; eine auf beiden Seiten geänderte Notiz bleibt doppelt erhalten, sodass nichts verloren geht. Die übernommenen Kopien kommen in den Papierkorb.</translation>
    </message>
    <message>
        <source>“%1” was written by a newer release and is left as it is.</source>
        <translation>„%1“ stammt von einer neueren Version und bleibt unverändert.</translation>
    </message>
    <message>
        <source>“%1” cannot be read and is left as it is: %2</source>
        <translation>„%1“ kann nicht gelesen werden und bleibt unverändert: %2</translation>
    </message>
    <message>
        <source>“%1” was merged but could not be moved to the trash: %2</source>
        <translation>„%1“ wurde übernommen, konnte aber nicht in den Papierkorb verschoben werden: %2</translation>
    </message>
    <message numerus="yes">
        <source>Merged %n conflicting copies.</source>
        <comment>Merged the conflicting copy.</comment>
        <translation>
            <numerusform>Die Konfliktkopie wurde übernommen.</numerusform>
            <numerusform>%n Konfliktkopien wurden übernommen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n notes changed on both sides are kept twice, the other version titled “(conflict …)”.</source>
        <comment>A note changed on both sides is kept twice, the other version titled “(conflict …)”.</comment>
        <translation>
            <numerusform>Eine auf beiden Seiten geänderte Notiz bleibt doppelt erhalten, die andere Fassung mit dem Titel „(Konflikt …)“.</numerusform>
            <numerusform>%n auf beiden Seiten geänderte Notizen bleiben doppelt erhalten, die anderen Fassungen mit dem Titel „(Konflikt …)“.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Undo</name>
    <message>
        <source>Add Note</source>
        <translation>Notiz hinzufügen</translation>
    </message>
    <message>
        <source>Delete Note</source>
        <translation>Notiz löschen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>Rückgängig: %1</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>Wiederherstellen: %1</translation>
    </message>
</context>
<context>
    <name>quillet::gui::AboutBox</name>
    <message>
        <source>Release %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source> (build %1)</source>
        <translation> (Build %1)</translation>
    </message>
    <message>
        <source>Web Site</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Write to Support…</source>
        <translation>An den Support schreiben…</translation>
    </message>
    <message>
        <source>Free software under the GNU General Public License, version 3 or later.</source>
        <translation>Freie Software unter der GNU General Public License, Version 3 oder neuer.</translation>
    </message>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
</context>
<context>
    <name>quillet::gui::ApplicationShell</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Quillet User Guide</source>
        <translation>Quillet-Benutzerhandbuch</translation>
    </message>
    <message>
        <source>Write to Support…</source>
        <translation>An den Support schreiben…</translation>
    </message>
    <message>
        <source>Quillet Web Site</source>
        <translation>Quillet-Website</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Updates come from the package manager</source>
        <translation>Aktualisierungen kommen über die Paketverwaltung</translation>
    </message>
    <message>
        <source>Open the guide as a PDF in your document viewer, to print it</source>
        <translation>Das Handbuch als PDF im Dokumentbetrachter öffnen, um es zu drucken</translation>
    </message>
    <message>
        <source>The guide&apos;s PDF is not installed with this copy of Quillet.</source>
        <translation>Das PDF des Handbuchs ist mit dieser Kopie von Quillet nicht installiert.</translation>
    </message>
    <message>
        <source>Pr&amp;eferences…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryMenuBinder</name>
    <message>
        <source>Show notes of category</source>
        <translation>Notizen der Kategorie anzeigen</translation>
    </message>
    <message>
        <source>Show only the notes of one category</source>
        <translation>Nur die Notizen einer Kategorie anzeigen</translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryNameDelegate</name>
    <message>
        <source>Category name</source>
        <translation>Name der Kategorie</translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryPanel</name>
    <message>
        <source>Category panel</source>
        <translation>Kategorienleiste</translation>
    </message>
    <message>
        <source>Category of the note</source>
        <translation>Kategorie der Notiz</translation>
    </message>
    <message>
        <source>File the selected note under a category</source>
        <translation>Die ausgewählte Notiz einer Kategorie zuordnen</translation>
    </message>
    <message>
        <source>Edit Categories…</source>
        <translation>Kategorien bearbeiten…</translation>
    </message>
    <message>
        <source>Edit Categories</source>
        <translation>Kategorien bearbeiten</translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategorySheetDialog</name>
    <message>
        <source>Categories</source>
        <translation>Kategorien</translation>
    </message>
    <message>
        <source>Add Category</source>
        <translation>Kategorie hinzufügen</translation>
    </message>
    <message>
        <source>Remove Category</source>
        <translation>Kategorie entfernen</translation>
    </message>
    <message>
        <source>Background</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Textfarbe</translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryTableModel</name>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryView</name>
    <message>
        <source>Category of the selected note</source>
        <translation>Kategorie der ausgewählten Notiz</translation>
    </message>
</context>
<context>
    <name>quillet::gui::ConflictCopiesPrompt</name>
    <message>
        <source>Conflicting copies</source>
        <translation>Konfliktkopien</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>quillet::gui::DocumentInfoPanel</name>
    <message>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 Byte)</translation>
    </message>
    <message>
        <source>Document information</source>
        <translation>Dokumentinformationen</translation>
    </message>
    <message>
        <source>Document Info</source>
        <translation>Dokumentinformationen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Read from release:</source>
        <translation>Gelesen aus Version:</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Notes:</source>
        <translation>Notizen:</translation>
    </message>
    <message>
        <source>Categories:</source>
        <translation>Kategorien:</translation>
    </message>
    <message>
        <source>Notes per category</source>
        <translation>Notizen je Kategorie</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Selected Note</source>
        <translation>Ausgewählte Notiz</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Category:</source>
        <translation>Kategorie:</translation>
    </message>
    <message>
        <source>Created:</source>
        <translation>Erstellt:</translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation>Geändert:</translation>
    </message>
    <message>
        <source>Body:</source>
        <translation>Inhalt:</translation>
    </message>
    <message>
        <source>Editing:</source>
        <translation>Bearbeitung:</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Not saved yet</source>
        <translation>Noch nicht gespeichert</translation>
    </message>
    <message>
        <source>Document Info — Untitled</source>
        <translation>Dokumentinformationen – Unbenannt</translation>
    </message>
    <message>
        <source>The file is missing</source>
        <translation>Die Datei fehlt</translation>
    </message>
    <message>
        <source>Document Info — %1</source>
        <translation>Dokumentinformationen – %1</translation>
    </message>
    <message>
        <source>%1 (%2 shown)</source>
        <translation>%1 (%2 angezeigt)</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(ohne Namen)</translation>
    </message>
    <message>
        <source>No note selected</source>
        <translation>Keine Notiz ausgewählt</translation>
    </message>
    <message>
        <source>%1 notes selected</source>
        <translation>%1 Notizen ausgewählt</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Leer</translation>
    </message>
    <message>
        <source>Editable</source>
        <translation>Bearbeitbar</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>Gesperrt</translation>
    </message>
</context>
<context>
    <name>quillet::gui::DocumentManager</name>
    <message>
        <source>The kept version could not be opened.</source>
        <translation>Die aufbewahrte Version konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>The document “%1” could not be opened.</source>
        <translation>Das Dokument „%1“ konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>quillet::gui::FindReplaceBar</name>
    <message>
        <source>Find and Replace</source>
        <translation>Suchen und Ersetzen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Find Previous</source>
        <translation>Rückwärts suchen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Ignore Case</source>
        <translation>Groß-/Kleinschreibung ignorieren</translation>
    </message>
    <message>
        <source>Find Status</source>
        <translation>Suchstatus</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Close Find Bar</source>
        <translation>Suchleiste schließen</translation>
    </message>
    <message>
        <source>Close Find Bar (Esc)</source>
        <translation>Suchleiste schließen (Esc)</translation>
    </message>
    <message>
        <source>Replace With</source>
        <translation>Ersetzen durch</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation>Alle ersetzen</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>Suchen…</translation>
    </message>
    <message>
        <source>Find and Replace…</source>
        <translation>Suchen und Ersetzen…</translation>
    </message>
    <message>
        <source>Use Selection for Find</source>
        <translation>Auswahl zum Suchen verwenden</translation>
    </message>
    <message>
        <source>The note is locked</source>
        <translation>Die Notiz ist gesperrt</translation>
    </message>
    <message numerus="yes">
        <source>%n replaced</source>
        <translation>
            <numerusform>%n ersetzt</numerusform>
            <numerusform>%n ersetzt</numerusform>
        </translation>
    </message>
    <message>
        <source>Wrapped to the beginning</source>
        <translation>Am Anfang fortgesetzt</translation>
    </message>
    <message>
        <source>Wrapped to the end</source>
        <translation>Am Ende fortgesetzt</translation>
    </message>
    <message>
        <source>Clear the find text</source>
        <translation>Suchtext leeren</translation>
    </message>
    <message>
        <source>Clear the replacement</source>
        <translation>Ersetzung leeren</translation>
    </message>
</context>
<context>
    <name>quillet::gui::FormatBar</name>
    <message>
        <source>Formatting</source>
        <translation>Formatierung</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation>Schriftgröße</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message>
        <source>Underline</source>
        <translation>Unterstrichen</translation>
    </message>
    <message>
        <source>B</source>
        <translation>F</translation>
    </message>
    <message>
        <source>I</source>
        <translation>K</translation>
    </message>
    <message>
        <source>U</source>
        <translation>U</translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation>Textfarbe</translation>
    </message>
    <message>
        <source>Highlight Color</source>
        <translation>Markierungsfarbe</translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation>Linksbündig</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Zentriert</translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation>Rechtsbündig</translation>
    </message>
    <message>
        <source>Justify</source>
        <translation>Blocksatz</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Bulleted List</source>
        <translation>Aufzählung</translation>
    </message>
    <message>
        <source>Numbered List</source>
        <translation>Nummerierte Liste</translation>
    </message>
    <message>
        <source>1.</source>
        <translation>1.</translation>
    </message>
    <message>
        <source>Decrease Indent</source>
        <translation>Einzug verkleinern</translation>
    </message>
    <message>
        <source>Increase Indent</source>
        <translation>Einzug vergrößern</translation>
    </message>
    <message>
        <source>Line Spacing</source>
        <translation>Zeilenabstand</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
</context>
<context>
    <name>quillet::gui::FormatMenu</name>
    <message>
        <source>F&amp;ormat</source>
        <translation>F&amp;ormat</translation>
    </message>
    <message>
        <source>&amp;Font</source>
        <translation>&amp;Schrift</translation>
    </message>
    <message>
        <source>&amp;Bold</source>
        <translation>&amp;Fett</translation>
    </message>
    <message>
        <source>&amp;Italic</source>
        <translation>&amp;Kursiv</translation>
    </message>
    <message>
        <source>&amp;Underline</source>
        <translation>&amp;Unterstrichen</translation>
    </message>
    <message>
        <source>&amp;Strikethrough</source>
        <translation>&amp;Durchgestrichen</translation>
    </message>
    <message>
        <source>Bi&amp;gger</source>
        <translation>&amp;Größer</translation>
    </message>
    <message>
        <source>S&amp;maller</source>
        <translation>K&amp;leiner</translation>
    </message>
    <message>
        <source>Text &amp;Color…</source>
        <translation>Te&amp;xtfarbe…</translation>
    </message>
    <message>
        <source>&amp;Highlight Color…</source>
        <translation>&amp;Hervorhebungsfarbe…</translation>
    </message>
    <message>
        <source>Show &amp;Fonts…</source>
        <translation>Schriften &amp;anzeigen…</translation>
    </message>
    <message>
        <source>Fonts</source>
        <translation>Schriften</translation>
    </message>
    <message>
        <source>&amp;Text</source>
        <translation>&amp;Text</translation>
    </message>
    <message>
        <source>Align &amp;Left</source>
        <translation>&amp;Linksbündig</translation>
    </message>
    <message>
        <source>&amp;Center</source>
        <translation>&amp;Zentriert</translation>
    </message>
    <message>
        <source>Align &amp;Right</source>
        <translation>&amp;Rechtsbündig</translation>
    </message>
    <message>
        <source>&amp;Justify</source>
        <translation>&amp;Blocksatz</translation>
    </message>
    <message>
        <source>Left to Right &amp;Writing</source>
        <translation>Von links nach rechts &amp;schreiben</translation>
    </message>
    <message>
        <source>Ri&amp;ght to Left Writing</source>
        <translation>Von rechts nach links schr&amp;eiben</translation>
    </message>
    <message>
        <source>Line &amp;Spacing</source>
        <translation>Zeilen&amp;abstand</translation>
    </message>
    <message>
        <source>&amp;Single</source>
        <translation>&amp;Einfach</translation>
    </message>
    <message>
        <source>&amp;1.15</source>
        <translation>&amp;1,15</translation>
    </message>
    <message>
        <source>1.&amp;5</source>
        <translation>1,&amp;5</translation>
    </message>
    <message>
        <source>&amp;Double</source>
        <translation>&amp;Doppelt</translation>
    </message>
    <message>
        <source>&amp;Increase Indent</source>
        <translation>Einzug &amp;vergrößern</translation>
    </message>
    <message>
        <source>&amp;Decrease Indent</source>
        <translation>Einzug ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Lists</source>
        <translation>&amp;Listen</translation>
    </message>
    <message>
        <source>&amp;Bulleted List</source>
        <translation>&amp;Aufzählung</translation>
    </message>
    <message>
        <source>&amp;Numbered List</source>
        <translation>&amp;Nummerierung</translation>
    </message>
    <message>
        <source>&amp;Checklist</source>
        <translation>&amp;Checkliste</translation>
    </message>
    <message>
        <source>T&amp;able</source>
        <translation>Ta&amp;belle</translation>
    </message>
    <message>
        <source>&amp;Insert Table…</source>
        <translation>Tabelle &amp;einfügen…</translation>
    </message>
    <message>
        <source>Insert Row &amp;Above</source>
        <translation>Zeile &amp;darüber einfügen</translation>
    </message>
    <message>
        <source>Insert Row &amp;Below</source>
        <translation>Zeile da&amp;runter einfügen</translation>
    </message>
    <message>
        <source>Insert Column Be&amp;fore</source>
        <translation>Spalte da&amp;vor einfügen</translation>
    </message>
    <message>
        <source>Insert Column A&amp;fter</source>
        <translation>Spalte dahin&amp;ter einfügen</translation>
    </message>
    <message>
        <source>Delete &amp;Row</source>
        <translation>&amp;Zeile löschen</translation>
    </message>
    <message>
        <source>Delete &amp;Column</source>
        <translation>&amp;Spalte löschen</translation>
    </message>
    <message>
        <source>&amp;Delete Table</source>
        <translation>Tabelle l&amp;öschen</translation>
    </message>
    <message>
        <source>Insert Column Af&amp;ter</source>
        <translation>Spalte dahin&amp;ter einfügen</translation>
    </message>
    <message>
        <source>Lin&amp;ks</source>
        <translation>Lin&amp;ks</translation>
    </message>
    <message>
        <source>Insert or &amp;Edit Link…</source>
        <translation>Link einfügen oder &amp;bearbeiten…</translation>
    </message>
    <message>
        <source>&amp;Open Link</source>
        <translation>Link &amp;öffnen</translation>
    </message>
    <message>
        <source>&amp;Remove Link</source>
        <translation>Link &amp;entfernen</translation>
    </message>
    <message>
        <source>&amp;Zoom In</source>
        <translation>Ver&amp;größern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation>&amp;Originalgröße</translation>
    </message>
    <message>
        <source>Edit Link</source>
        <translation>Link bearbeiten</translation>
    </message>
    <message>
        <source>Insert Link</source>
        <translation>Link einfügen</translation>
    </message>
    <message>
        <source>&amp;Text:</source>
        <translation>&amp;Text:</translation>
    </message>
    <message>
        <source>&amp;Address:</source>
        <translation>&amp;Adresse:</translation>
    </message>
    <message>
        <source>Insert Table</source>
        <translation>Tabelle einfügen</translation>
    </message>
    <message>
        <source>&amp;Rows:</source>
        <translation>&amp;Zeilen:</translation>
    </message>
    <message>
        <source>&amp;Columns:</source>
        <translation>&amp;Spalten:</translation>
    </message>
    <message>
        <source>&amp;Natural Writing Direction</source>
        <translation>&amp;Natürliche Schreibrichtung</translation>
    </message>
</context>
<context>
    <name>quillet::gui::MainWindow</name>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Sperre</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Editable column</source>
        <translation>Spalte „Bearbeitbar“</translation>
    </message>
    <message>
        <source>Creation date column</source>
        <translation>Spalte „Erstellt“</translation>
    </message>
    <message>
        <source>Modification date column</source>
        <translation>Spalte „Geändert“</translation>
    </message>
    <message>
        <source>Show or hide the %1</source>
        <translation>%1 ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>Alle anzeigen</translation>
    </message>
    <message>
        <source>Show all notes</source>
        <translation>Alle Notizen anzeigen</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Note text</source>
        <translation>Text der Notiz</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation>Ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation>Speichern &amp;unter…</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>E&amp;infügen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>A&amp;lles auswählen</translation>
    </message>
    <message>
        <source>&amp;Note</source>
        <translation>&amp;Notiz</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>By Title, Ascending</source>
        <translation>Nach Titel, aufsteigend</translation>
    </message>
    <message>
        <source>By Title, Descending</source>
        <translation>Nach Titel, absteigend</translation>
    </message>
    <message>
        <source>By Category, Ascending</source>
        <translation>Nach Kategorie, aufsteigend</translation>
    </message>
    <message>
        <source>By Category, Descending</source>
        <translation>Nach Kategorie, absteigend</translation>
    </message>
    <message>
        <source>By Creation Date, Ascending</source>
        <translation>Nach Erstellungsdatum, aufsteigend</translation>
    </message>
    <message>
        <source>By Creation Date, Descending</source>
        <translation>Nach Erstellungsdatum, absteigend</translation>
    </message>
    <message>
        <source>By Modification Date, Ascending</source>
        <translation>Nach Änderungsdatum, aufsteigend</translation>
    </message>
    <message>
        <source>By Modification Date, Descending</source>
        <translation>Nach Änderungsdatum, absteigend</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>About Quillet</source>
        <translation>Über Quillet</translation>
    </message>
    <message>
        <source>&lt;b&gt;Quillet&lt;/b&gt;&lt;p&gt;Free format notes&lt;/p&gt;</source>
        <translation>&lt;b&gt;Quillet&lt;/b&gt;&lt;p&gt;Notizen in freier Form&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message>
        <source>Undo Typing</source>
        <translation>Eingabe rückgängig machen</translation>
    </message>
    <message>
        <source>Redo Typing</source>
        <translation>Eingabe wiederherstellen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Untitled.quilx</source>
        <translation>Unbenannt.quilx</translation>
    </message>
    <message>
        <source>Revert “%1” to the version saved on disk?</source>
        <translation>„%1“ auf die gespeicherte Version zurücksetzen?</translation>
    </message>
    <message>
        <source>The changes made since then are lost.</source>
        <translation>Die seitdem vorgenommenen Änderungen gehen verloren.</translation>
    </message>
    <message>
        <source>The document “%1” could not be read again.</source>
        <translation>Das Dokument „%1“ konnte nicht erneut gelesen werden.</translation>
    </message>
    <message>
        <source>Do you want to save the changes made to the document “%1”?</source>
        <translation>Sollen die Änderungen am Dokument „%1“ gespeichert werden?</translation>
    </message>
    <message>
        <source>Your changes will be lost if you don’t save them.</source>
        <translation>Ihre Änderungen gehen verloren, wenn Sie sie nicht speichern.</translation>
    </message>
    <message>
        <source>&amp;New Note</source>
        <translation>&amp;Neue Notiz</translation>
    </message>
    <message>
        <source>&amp;Import…</source>
        <translation>&amp;Importieren…</translation>
    </message>
    <message>
        <source>Import &amp;Folder…</source>
        <translation>&amp;Ordner importieren…</translation>
    </message>
    <message>
        <source>D&amp;uplicate Note</source>
        <translation>Notiz &amp;duplizieren</translation>
    </message>
    <message>
        <source>&amp;Delete Note</source>
        <translation>Notiz &amp;löschen</translation>
    </message>
    <message>
        <source>Delete Note After &amp;Asking…</source>
        <translation>Notiz nach &amp;Rückfrage löschen…</translation>
    </message>
    <message>
        <source>Prevent &amp;Editing</source>
        <translation>&amp;Bearbeiten verhindern</translation>
    </message>
    <message>
        <source>&amp;Lock Selected Notes</source>
        <translation>Ausgewählte Notizen &amp;sperren</translation>
    </message>
    <message>
        <source>Unl&amp;ock Selected Notes</source>
        <translation>Ausgewählte Notizen &amp;entsperren</translation>
    </message>
    <message>
        <source>Make &amp;Plain Text…</source>
        <translation>In reinen Text &amp;umwandeln…</translation>
    </message>
    <message>
        <source>S&amp;how Category</source>
        <translation>&amp;Kategorie zeigen</translation>
    </message>
    <message>
        <source>Edit &amp;Categories…</source>
        <translation>Kate&amp;gorien bearbeiten…</translation>
    </message>
    <message>
        <source>Cop&amp;y Note</source>
        <translation>Notiz ko&amp;pieren</translation>
    </message>
    <message>
        <source>Copy Note &amp;Text Only</source>
        <translation>Nur &amp;Text der Notiz kopieren</translation>
    </message>
    <message>
        <source>Copy &amp;Selected Notes as Text</source>
        <translation>&amp;Ausgewählte Notizen als Text kopieren</translation>
    </message>
    <message>
        <source>Sa&amp;ve Selected Notes as Text…</source>
        <translation>Ausgewählte Notizen als Text spei&amp;chern…</translation>
    </message>
    <message>
        <source>P&amp;revious Note</source>
        <translation>&amp;Vorherige Notiz</translation>
    </message>
    <message>
        <source>Ne&amp;xt Note</source>
        <translation>Näc&amp;hste Notiz</translation>
    </message>
    <message>
        <source>&amp;Editable Column</source>
        <translation>Spalte „&amp;Bearbeitbar“</translation>
    </message>
    <message>
        <source>&amp;Creation Date Column</source>
        <translation>Spalte „&amp;Erstellt“</translation>
    </message>
    <message>
        <source>&amp;Modification Date Column</source>
        <translation>Spalte „&amp;Geändert“</translation>
    </message>
    <message>
        <source>&amp;Sort Notes</source>
        <translation>Notizen &amp;sortieren</translation>
    </message>
    <message>
        <source>&amp;Ruler</source>
        <translation>&amp;Lineal</translation>
    </message>
    <message>
        <source>Search &amp;Notes</source>
        <translation>Notizen &amp;durchsuchen</translation>
    </message>
    <message>
        <source>Document &amp;Info</source>
        <translation>Dokument&amp;informationen</translation>
    </message>
    <message>
        <source>C&amp;ategory</source>
        <translation>&amp;Kategorie</translation>
    </message>
    <message>
        <source>&amp;Delete Notes</source>
        <translation>Notizen &amp;löschen</translation>
    </message>
    <message>
        <source>The note this link leads to is in no open document.</source>
        <translation>Die Notiz, zu der dieser Link führt, ist in keinem geöffneten Dokument.</translation>
    </message>
    <message>
        <source>It may have been deleted, or be in a document that is not open.</source>
        <translation>Sie wurde vielleicht gelöscht oder steht in einem Dokument, das nicht geöffnet ist.</translation>
    </message>
    <message>
        <source>The link “%1” could not be opened.</source>
        <translation>Der Link „%1“ konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Quillet opens web, mail and file addresses, and links to notes.</source>
        <translation>Quillet öffnet Web-, Mail- und Dateiadressen sowie Links zu Notizen.</translation>
    </message>
    <message>
        <source>Undo Replace</source>
        <translation>Ersetzen rückgängig machen</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Saving “%1”…</source>
        <translation>„%1“ wird gespeichert …</translation>
    </message>
    <message>
        <source>Clear the search</source>
        <translation>Suche leeren</translation>
    </message>
    <message>
        <source>Rever&amp;t to Saved</source>
        <translation>Auf gespeicherte &amp;Version zurücksetzen</translation>
    </message>
    <message>
        <source>Restore From &amp;Backup…</source>
        <translation>Aus Sic&amp;herung wiederherstellen…</translation>
    </message>
    <message>
        <source>Export Note as &amp;Markdown…</source>
        <translation>Notiz als &amp;Markdown exportieren…</translation>
    </message>
    <message>
        <source>&amp;Export All Notes…</source>
        <translation>Alle Notizen e&amp;xportieren…</translation>
    </message>
</context>
<context>
    <name>quillet::gui::NotePrinter</name>
    <message>
        <source>Export as PDF</source>
        <translation>Als PDF exportieren</translation>
    </message>
    <message>
        <source>PDF Documents (*.pdf)</source>
        <translation>PDF-Dokumente (*.pdf)</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>The PDF could not be saved.</source>
        <translation>Das PDF konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>“%1” could not be written. Check that the folder exists and that you may write to it.</source>
        <translation>„%1“ konnte nicht geschrieben werden. Bitte prüfen, ob der Ordner existiert und beschreibbar ist.</translation>
    </message>
</context>
<context>
    <name>quillet::gui::NoteTableModel</name>
    <message>
        <source>Editable</source>
        <translation>Bearbeitbar</translation>
    </message>
    <message>
        <source>Locked</source>
        <translation>Gesperrt</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
</context>
<context>
    <name>quillet::gui::NoteTextEdit</name>
    <message>
        <source>Note text</source>
        <translation>Text der Notiz</translation>
    </message>
    <message>
        <source>Note titles</source>
        <translation>Titel der Notizen</translation>
    </message>
</context>
<context>
    <name>quillet::gui::PreferencesWindow</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>At start</source>
        <translation>Beim Start</translation>
    </message>
    <message>
        <source>At start:</source>
        <translation>Beim Start:</translation>
    </message>
    <message>
        <source>Start-up document</source>
        <translation>Startdokument</translation>
    </message>
    <message>
        <source>Document:</source>
        <translation>Dokument:</translation>
    </message>
    <message>
        <source>Select…</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Open Now</source>
        <translation>Jetzt öffnen</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner zeigen</translation>
    </message>
    <message>
        <source>Select the start-up document</source>
        <translation>Startdokument auswählen</translation>
    </message>
    <message>
        <source>Clear the start-up document</source>
        <translation>Startdokument entfernen</translation>
    </message>
    <message>
        <source>Open the start-up document now</source>
        <translation>Das Startdokument jetzt öffnen</translation>
    </message>
    <message>
        <source>Show the start-up document in its folder</source>
        <translation>Das Startdokument in seinem Ordner zeigen</translation>
    </message>
    <message>
        <source>Start-up document status</source>
        <translation>Zustand des Startdokuments</translation>
    </message>
    <message>
        <source>Show the ruler in new windows</source>
        <translation>Lineal in neuen Fenstern anzeigen</translation>
    </message>
    <message>
        <source>Check spelling while typing</source>
        <translation>Rechtschreibung während der Eingabe prüfen</translation>
    </message>
    <message>
        <source> pt</source>
        <translation> pt</translation>
    </message>
    <message>
        <source> size</source>
        <translation> – Größe</translation>
    </message>
    <message>
        <source>List font:</source>
        <translation>Schrift der Liste:</translation>
    </message>
    <message>
        <source>List font</source>
        <translation>Schrift der Liste</translation>
    </message>
    <message>
        <source>New note font:</source>
        <translation>Schrift neuer Notizen:</translation>
    </message>
    <message>
        <source>New note font</source>
        <translation>Schrift neuer Notizen</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message>
        <source>New note font bold</source>
        <translation>Schrift neuer Notizen fett</translation>
    </message>
    <message>
        <source>New note font italic</source>
        <translation>Schrift neuer Notizen kursiv</translation>
    </message>
    <message>
        <source>Sort names and categories by</source>
        <translation>Namen und Kategorien sortieren nach</translation>
    </message>
    <message>
        <source>Sort names and categories by:</source>
        <translation>Namen und Kategorien sortieren nach:</translation>
    </message>
    <message>
        <source>Tell me when a new release is available</source>
        <translation>Benachrichtigen, wenn eine neue Version verfügbar ist</translation>
    </message>
    <message>
        <source>Last check</source>
        <translation>Letzte Prüfung</translation>
    </message>
    <message>
        <source>Last check:</source>
        <translation>Letzte Prüfung:</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>Jetzt prüfen</translation>
    </message>
    <message>
        <source>%1 (cannot be found)</source>
        <translation>%1 (nicht auffindbar)</translation>
    </message>
    <message>
        <source>No document selected</source>
        <translation>Kein Dokument ausgewählt</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Panes</source>
        <translation>Bereiche</translation>
    </message>
</context>
<context>
    <name>quillet::gui::RestoreFromBackupDialog</name>
    <message>
        <source>Restore From Backup</source>
        <translation>Aus Sicherung wiederherstellen</translation>
    </message>
    <message>
        <source>No earlier versions of “%1” are kept yet. A version is kept each time a save replaces the file.</source>
        <translation>Von „%1“ sind noch keine früheren Versionen aufbewahrt. Jedes Mal, wenn das Speichern die Datei ersetzt, wird eine Version aufbewahrt.</translation>
    </message>
    <message>
        <source>Earlier versions of “%1”. The one you choose opens in a new window as an untitled copy; the document itself stays as it is.</source>
        <translation>Frühere Versionen von „%1“. Die gewählte Version öffnet sich in einem neuen Fenster als unbenannte Kopie; das Dokument selbst bleibt, wie es ist.</translation>
    </message>
    <message>
        <source>Kept versions</source>
        <translation>Aufbewahrte Versionen</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Gespeichert</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Open Copy</source>
        <translation>Kopie öffnen</translation>
    </message>
    <message>
        <source>%1 (saved %2)</source>
        <translation>%1 (gespeichert %2)</translation>
    </message>
</context>
<context>
    <name>quillet::gui::SaveProblemBar</name>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation>der Datenträger ist schreibgeschützt</translation>
    </message>
    <message>
        <source>you are not allowed to write in its folder</source>
        <translation>Sie dürfen in ihren Ordner nicht schreiben</translation>
    </message>
    <message>
        <source>its folder does not exist any more</source>
        <translation>ihr Ordner existiert nicht mehr</translation>
    </message>
    <message>
        <source>the file would be larger than the system allows</source>
        <translation>die Datei würde größer, als das System erlaubt</translation>
    </message>
    <message>
        <source>its name is taken by something that is not a file</source>
        <translation>ihr Name ist von etwas belegt, das keine Datei ist</translation>
    </message>
    <message>
        <source>another program keeps saving it</source>
        <translation>ein anderes Programm speichert sie fortlaufend</translation>
    </message>
    <message>
        <source>what was written did not read back correctly</source>
        <translation>das Geschriebene ließ sich nicht fehlerfrei zurücklesen</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>die Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Save problem</source>
        <translation>Problem beim Speichern</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Speichern unter…</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Quillet could not save “%1”: %2. Your changes are kept in this window.</source>
        <translation>Quillet konnte „%1“ nicht speichern: %2. Ihre Änderungen bleiben in diesem Fenster erhalten.</translation>
    </message>
    <message>
        <source>Quillet could not keep a safety copy of the unsaved changes to “%1”: %2. Your changes are kept in this window.</source>
        <translation>Quillet konnte keine Sicherheitskopie der ungespeicherten Änderungen an „%1“ anlegen: %2. Ihre Änderungen bleiben in diesem Fenster erhalten.</translation>
    </message>
    <message>
        <source>The file “%1” on disk can no longer be read: another program replaced it. This window keeps what it shows; Save writes it back.</source>
        <translation>Die Datei „%1“ auf dem Datenträger kann nicht mehr gelesen werden: Ein anderes Programm hat sie ersetzt. Dieses Fenster behält, was es zeigt; „Speichern“ schreibt es zurück.</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Unbenannt</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Quillet could not save “%1”: %2. Your changes are kept in this window, and no recovery copy could be written: save to another place.</source>
        <translation>Quillet konnte „%1“ nicht speichern: %2. Ihre Änderungen bleiben in diesem Fenster erhalten, und es konnte keine Wiederherstellungskopie geschrieben werden: Speichern Sie an einem anderen Ort.</translation>
    </message>
    <message>
        <source>“%1” was changed elsewhere too. The changes were merged; 1 note changed on both sides is kept twice, the other version right after this one.</source>
        <translation>„%1“ wurde auch anderswo geändert. Die Änderungen wurden zusammengeführt; 1 auf beiden Seiten geänderte Notiz ist doppelt vorhanden, die andere Version direkt nach dieser.</translation>
    </message>
    <message>
        <source>“%1” was changed elsewhere too. The changes were merged; %2 notes changed on both sides are kept twice, the other version right after each.</source>
        <translation>„%1“ wurde auch anderswo geändert. Die Änderungen wurden zusammengeführt; %2 auf beiden Seiten geänderte Notizen sind doppelt vorhanden, die andere Version jeweils direkt danach.</translation>
    </message>
</context>
<context>
    <name>quillet::gui::SpellChecker</name>
    <message>
        <source>No Guesses Found</source>
        <translation>Keine Vorschläge gefunden</translation>
    </message>
    <message>
        <source>Add to Dictionary</source>
        <translation>Zum Wörterbuch hinzufügen</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>Spelling Language</source>
        <translation>Sprache der Rechtschreibprüfung</translation>
    </message>
    <message>
        <source>No Dictionaries</source>
        <translation>Keine Wörterbücher</translation>
    </message>
    <message>
        <source>Check Spelling While Typing</source>
        <translation>Rechtschreibung während der Eingabe prüfen</translation>
    </message>
</context>
<context>
    <name>quillet::gui::UserGuideWindow</name>
    <message>
        <source>Quillet User Guide</source>
        <translation>Quillet-Benutzerhandbuch</translation>
    </message>
    <message>
        <source>User guide</source>
        <translation>Benutzerhandbuch</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Search the guide</source>
        <translation>Im Handbuch suchen</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Rückwärts suchen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Open as PDF</source>
        <translation>Als PDF öffnen</translation>
    </message>
    <message>
        <source>Open the guide as a PDF in your document viewer, to print it</source>
        <translation>Das Handbuch als PDF im Dokumentbetrachter öffnen, um es zu drucken</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Clear the search</source>
        <translation>Suche leeren</translation>
    </message>
</context>
</TS>
