#pragma once

// Continuous spell checking for the note editor: misspelt words get a red wavy underline. The
// dictionary (Enchant) is only ever used on a worker thread; the highlighter looks words up in
// a cache and asks the worker about the ones it has not seen, then redraws the paragraphs
// that held them when the answers come back, so typing never waits for the dictionary. The
// editor's context menu offers suggestions, "Add to Dictionary", "Ignore" (for this editor
// while it lives) and the spelling language.

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <array>
#include <memory>
#include <utility>

class QMenu;

namespace quillet::gui {

class SpellWorker;

class SpellChecker : public QSyntaxHighlighter {
    Q_OBJECT

  public:
    // A word of a paragraph, in UTF-16 units of its text.
    struct Word {
        int start = 0;
        int length = 0;
        bool operator==(const Word&) const = default;
    };
    // The words of a paragraph worth checking: no numbers or words with digits, nothing inside
    // a web or mail address, no short all-capital words (abbreviations), no single letters.
    static QList<Word> wordsToCheck(const QString& text);

    static constexpr int kMaxSuggestions = 5;

    explicit SpellChecker(QObject* parent = nullptr);
    ~SpellChecker() override;

    // Checks `editor`'s document (and the next one it is given) and adds the spelling entries
    // to its context menu; none detaches. The checker must not be a child of the editor.
    void attach(QTextEdit* editor);
    QTextEdit* editor() const { return editor_; }

    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // The dictionaries Enchant offers (language tags such as "en_US"), once the worker has
    // listed them; and the one in use: the system locale's, else en_US, else the first.
    QStringList languages() const { return languages_; }
    QString language() const { return language_; }
    // A tag Enchant does not offer is ignored.
    void setLanguage(const QString& tag);

    // True once the dictionary has answered for every word seen so far.
    bool isIdle() const;
    // Whether the character at `position` of the document is marked as misspelt.
    bool isMarkedAt(int position) const;

    // Up to kMaxSuggestions corrections, best first. Asks the worker and waits briefly for it
    // (the answer is kept); empty when it has none or does not answer in time.
    QStringList suggestions(const QString& word);
    // Accepts the word from now on: "Ignore" for this editor, "Add to Dictionary" for good
    // (the user's personal word list).
    void ignoreWord(const QString& word);
    void addToDictionary(const QString& word);

    // The editor's standard context menu for a point of its viewport, with the spelling
    // entries first when a misspelt word is there. The caller owns the menu.
    QMenu* createContextMenu(const QPoint& viewportPos);
    // Commands of the window the editor's context menu offers too, below the spelling items.
    void setExtraContextActions(QList<QAction*> actions) { extraActions_ = std::move(actions); }

  signals:
    // Answers came back from the dictionary (and the marks were redrawn).
    void wordsChecked();
    void languagesChanged();

  protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<QAction*> extraActions_;
    struct Answer {
        QString word;
        bool correct = true;
    };
    friend class SpellWorker;
    void receiveAnswers(quint64 generation, const QList<Answer>& answers);
    void receiveLanguages(const QStringList& languages, const QString& chosen);
    void sendPending();
    void drainRedraws();
    bool drawIfPending(const QTextBlock& block);
    // The first paragraph on screen and how many are.
    std::pair<QTextBlock, int> visibleBlocks();
    void settle(const Answer& answer);
    void rehighlightWord(const QString& word);
    void redraw(const QTextBlock& block = {});
    void restart();
    void followDocument();
    void forgetDrawing();
    bool isCorrect(const QString& word, bool* known) const;

    QPointer<QTextEdit> editor_;
    std::unique_ptr<SpellWorker> worker_;
    bool enabled_ = true;
    QString language_;
    QStringList languages_;
    quint64 generation_ = 0;
    QHash<QString, bool> answers_;
    QHash<QString, QStringList> suggestions_;
    QSet<QString> ignored_;
    QSet<QString> asked_;
    QStringList toAsk_;
    QTimer askTimer_;
    // Paragraphs drawn before the dictionary knew all their words, by the id in their user
    // data, and which of them each unknown word is waiting in.
    struct Waiting {
        QTextCursor cursor;
        int pending = 0;
        bool redraw = false;
    };
    QHash<int, Waiting> waitingBlocks_;
    QHash<QString, QList<int>> waitingFor_;
    int nextBlockId_ = 1;
    // Paragraphs whose answers say they hold a misspelt word, drawn a slice at a time.
    QList<int> redrawQueue_;
    QList<Answer> settled_;
    // Paragraphs of a note drawn at once beyond the first screenful, still to be checked (their
    // user data says so), and where in the note the next slice looks for them.
    int deferredLeft_ = 0;
    int deferredScan_ = 0;
    bool deferredWrapped_ = false;
    // Layouts of documents the editor left, whose timers are held back.
    QSet<QObject*> idleLayouts_;
    std::array<int, 4> visibleKey_{};
    QTextBlock visibleFirst_;
    int visibleCount_ = 0;
    int drawnThisTurn_ = 0;
    bool drawingOne_ = false;
    quint64 pass_ = 1;
    QList<QMetaObject::Connection> connections_;
    QTimer turnTimer_;
    QTimer redrawTimer_;
    QTextCharFormat misspelt_;
};

}  // namespace quillet::gui
