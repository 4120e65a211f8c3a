<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>About</name>
    <message>
        <source>Free format notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright © 2026 The Quillet authors.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Alert</name>
    <message>
        <source>Preference was set to open at startup a document without specifying it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can fix the problem in the preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system is negating the access to the document selected to be opened at startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It must be re-selected in the preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected note will be removed from the document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure to delete the selected notes?
The Operation is not undoable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Selected Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to Download Last Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document you requested to open was created with a more recent version of this application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To open this file you need a release of this application equal or successive to the one used to create this file.

Probably you are using an outdated release.
You can download for free the last version of this application from our site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recover</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are using the latest available release.
If you like, you can go to the Veltrano download page to manually check it.

Visit us and see all the OS X software we have available.
We are one of the developers in the world with more OS X apps!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to Veltrano Download Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It was not possible to enstablish a internet connection on the net with the Veltrano upgrade server. Check your internet connection or try later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suggested option is to have the update report enabled.
Use the Preference Dialog to enable this feature.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veltrano Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converting all the content in plain text?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Making a rich text content plain will lose all text styles (such as fonts and colors), images, attachments and document properties.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files without an extension can&apos;t be handled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This kind of files can&apos;t be handled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete selected note?
&quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Delete the %n selected notes</source>
        <comment>Delete the selected note</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is an update available for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are using release: %1
Latest available release is: %2
Veltrano recommends to use always the latest release</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not able to connect to the Veltrano server</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>It is more then %n days this app doesn&apos;t report to you for updates.
Would you like that %1 informs you now for any available update?</source>
        <comment>It is more then %n day this app doesn&apos;t report to you for updates.
Would you like that %1 informs you now for any available update?</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Would you like that %1 informs you now for any available update?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updates come from the package manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This copy of %1 does not look for updates itself: newer releases come, like the rest of your system&apos;s software, from its package manager.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Dropped file has not an extension specifying the kind of data inside
Handled files are: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb .note and folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Dropped file has extension: %1
Handled files are: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb .note and folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document “%1” was saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document “%1” could not be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recover the unsaved changes to “%1”?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document was never saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document is “%1”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet ended before these changes were saved (last change %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recover opens them in a window for you to save. Discard deletes them for good. Later asks again at the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes could not be recovered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. They are kept and offered again at the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Merge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Quillet keeps free-format notes in .quilx documents.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documents to open, each in a window of its own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try “quillet --help” for the options.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>It is not a Quillet document.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document is damaged: its notes cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be read: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DocumentMerge</name>
    <message>
        <source>(conflict %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (conflict %2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Export</name>
    <message>
        <source>cannot make the folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the note&apos;s text cannot be decoded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read the folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder is not empty; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Import</name>
    <message>
        <source>the file is larger than %1, the most an import reads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a kind of file Quillet imports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read the folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read the file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot open the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no such file or folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a link to a file outside the chosen folder is not followed</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be imported</source>
        <comment>1 file could not be imported</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <comment>and %n more</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>Software Update…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Categories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prevent Editing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow Editing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Please select a file or change startup option</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stale bookmark. Please re-select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not valid bookmark. Please re-select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Create a New Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the Open Dialog Unless a Document Is Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the Open Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exact (character codes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language Order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language Order, Ignoring Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importing notes…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Note as Markdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Markdown (*.md)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The note could not be exported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export All Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export every note as Markdown or as HTML?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some notes could not be exported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Selected Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes (*.md *.markdown *.html *.htm *.txt *.text *.rtf *.rtfd *.ctd *.ctb *.note *.enex *.jex *.json);;Markdown (*.md *.markdown);;Web pages (*.html *.htm);;CherryTree (*.ctd *.ctb);;Evernote (*.enex);;Joplin (*.jex);;Simplenote (*.json);;Gnote and Tomboy notes (*.note);;Text and RTF (*.txt *.text *.rtf *.rtfd)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Print…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Pre&amp;view…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export as P&amp;DF…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchBar</name>
    <message>
        <source>No notes in “%1” contain “%2”</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n notes in “%1” containing “%2”</source>
        <comment>One note in “%1” containing “%2”</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>No notes in “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n notes in “%1”</source>
        <comment>One note in “%1”</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>No notes contain “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n notes containing “%1”</source>
        <comment>One note containing “%1”</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n notes</source>
        <comment>One note</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncConflicts</name>
    <message numerus="yes">
        <source>Merge %n conflicting copies into “%1”?</source>
        <comment>Merge the conflicting copy into “%1”?</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>A sync program kept changes made elsewhere at the same time in separate files beside this document. Merging adds their notes to it; a note changed on both sides is kept twice, so nothing is lost. The merged copies are moved to the trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” was written by a newer release and is left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” cannot be read and is left as it is: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” was merged but could not be moved to the trash: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Merged %n conflicting copies.</source>
        <comment>Merged the conflicting copy.</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n notes changed on both sides are kept twice, the other version titled “(conflict …)”.</source>
        <comment>A note changed on both sides is kept twice, the other version titled “(conflict …)”.</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Undo</name>
    <message>
        <source>Add Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::AboutBox</name>
    <message>
        <source>Release %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (build %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write to Support…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free software under the GNU General Public License, version 3 or later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::ApplicationShell</name>
    <message>
        <source>About %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet User Guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write to Support…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet Web Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updates come from the package manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the guide as a PDF in your document viewer, to print it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The guide&apos;s PDF is not installed with this copy of Quillet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pr&amp;eferences…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryMenuBinder</name>
    <message>
        <source>Show notes of category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show only the notes of one category</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryNameDelegate</name>
    <message>
        <source>Category name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryPanel</name>
    <message>
        <source>Category panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category of the note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File the selected note under a category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Categories…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Categories</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategorySheetDialog</name>
    <message>
        <source>Categories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryTableModel</name>
    <message>
        <source>Category</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::CategoryView</name>
    <message>
        <source>Category of the selected note</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::ConflictCopiesPrompt</name>
    <message>
        <source>Conflicting copies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::DocumentInfoPanel</name>
    <message>
        <source>1 byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read from release:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Categories:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes per category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Body:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editing:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not saved yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document Info — Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document Info — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 shown)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No note selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 notes selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locked</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::DocumentManager</name>
    <message>
        <source>The kept version could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document “%1” could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::FindReplaceBar</name>
    <message>
        <source>Find and Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore Case</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Find Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Find Bar (Esc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace With</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find and Replace…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Selection for Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The note is locked</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n replaced</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Wrapped to the beginning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrapped to the end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the find text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the replacement</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::FormatBar</name>
    <message>
        <source>Formatting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Underline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>U</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Justify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulleted List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numbered List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decrease Indent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increase Indent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line Spacing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>H</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::FormatMenu</name>
    <message>
        <source>F&amp;ormat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Underline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Strikethrough</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bi&amp;gger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;maller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text &amp;Color…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Highlight Color…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;Fonts…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fonts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align &amp;Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align &amp;Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Justify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left to Right &amp;Writing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ri&amp;ght to Left Writing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line &amp;Spacing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Single</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;1.15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.&amp;5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Double</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Increase Indent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Decrease Indent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Lists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Bulleted List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Numbered List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Checklist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T&amp;able</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Insert Table…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Row &amp;Above</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Row &amp;Below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Column Be&amp;fore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Column A&amp;fter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &amp;Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &amp;Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Column Af&amp;ter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lin&amp;ks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert or &amp;Edit Link…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Zoom In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Actual Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Text:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Rows:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Columns:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Natural Writing Direction</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::MainWindow</name>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editable column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creation date column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modification date column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or hide the %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show all notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save &amp;As…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Title, Ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Title, Descending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Category, Ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Category, Descending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Creation Date, Ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Creation Date, Descending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Modification Date, Ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Modification Date, Descending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Quillet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Quillet&lt;/b&gt;&lt;p&gt;Free format notes&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo Typing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo Typing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled.quilx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Revert “%1” to the version saved on disk?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes made since then are lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document “%1” could not be read again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save the changes made to the document “%1”?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your changes will be lost if you don’t save them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Import…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import &amp;Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D&amp;uplicate Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Note After &amp;Asking…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prevent &amp;Editing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Lock Selected Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unl&amp;ock Selected Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make &amp;Plain Text…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;how Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit &amp;Categories…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cop&amp;y Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Note &amp;Text Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy &amp;Selected Notes as Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sa&amp;ve Selected Notes as Text…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P&amp;revious Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne&amp;xt Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Editable Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Creation Date Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Modification Date Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sort Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ruler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search &amp;Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document &amp;Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;ategory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving “%1”…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The note this link leads to is in no open document.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It may have been deleted, or be in a document that is not open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The link “%1” could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet opens web, mail and file addresses, and links to notes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rever&amp;t to Saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore From &amp;Backup…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Note as &amp;Markdown…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Export All Notes…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::NotePrinter</name>
    <message>
        <source>Export as PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF Documents (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The PDF could not be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” could not be written. Check that the folder exists and that you may write to it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::NoteTableModel</name>
    <message>
        <source>Editable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::NoteTextEdit</name>
    <message>
        <source>Note text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note titles</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::PreferencesWindow</name>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At start:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start-up document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the start-up document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the start-up document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the start-up document now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the start-up document in its folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start-up document status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the ruler in new windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check spelling while typing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List font:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New note font:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New note font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New note font bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New note font italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort names and categories by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort names and categories by:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tell me when a new release is available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last check</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last check:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (cannot be found)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No document selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::RestoreFromBackupDialog</name>
    <message>
        <source>Restore From Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No earlier versions of “%1” are kept yet. A version is kept each time a save replaces the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Earlier versions of “%1”. The one you choose opens in a new window as an untitled copy; the document itself stays as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (saved %2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::SaveProblemBar</name>
    <message>
        <source>the disk is full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the disk is read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>you are not allowed to write in its folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder does not exist any more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file would be larger than the system allows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its name is taken by something that is not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program keeps saving it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what was written did not read back correctly</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save problem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet could not save “%1”: %2. Your changes are kept in this window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet could not keep a safety copy of the unsaved changes to “%1”: %2. Your changes are kept in this window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file “%1” on disk can no longer be read: another program replaced it. This window keeps what it shows; Save writes it back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet could not save “%1”: %2. Your changes are kept in this window, and no recovery copy could be written: save to another place.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” was changed elsewhere too. The changes were merged; 1 note changed on both sides is kept twice, the other version right after this one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” was changed elsewhere too. The changes were merged; %2 notes changed on both sides are kept twice, the other version right after each.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::SpellChecker</name>
    <message>
        <source>No Guesses Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Dictionary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spelling Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Dictionaries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Spelling While Typing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quillet::gui::UserGuideWindow</name>
    <message>
        <source>Quillet User Guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search the guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open as PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the guide as a PDF in your document viewer, to print it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the search</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
