#include "gui/editor/SpellChecker.h"

#include <enchant.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace quillet::gui {

namespace {

// Words longer than this are not words (hashes, base64, pasted junk).
constexpr int kLongestWord = 64;
// Words the worker checks before it looks for more urgent work and reports back.
constexpr int kChunk = 256;
// How long the context menu waits for suggestions.
constexpr auto kSuggestionWait = std::chrono::milliseconds(1500);
// How long one turn of the event loop may spend redrawing marks, in nanoseconds: well under
// what a keystroke may cost.
constexpr qint64 kRedrawSliceNs = 1'000'000;
// Paragraphs drawn at once when a whole note is drawn; enough for a screenful.
constexpr int kParagraphsAtOnce = 80;

class BlockData : public QTextBlockUserData {
  public:
    int id = 0;
    // The pass that left the paragraph to be drawn later; 0 when drawn.
    quint64 deferredPass = 0;
};

// Whether the paragraph's lines are there (or never will be: hidden, or no layout running).
bool isLaidOut(const QTextBlock& block) {
    return !block.isVisible() || !block.document()->isLayoutEnabled() || !block.layout() ||
           block.layout()->lineCount() > 0;
}

bool isAddressToken(QStringView token) {
    return token.contains(u"://") || token.startsWith(u"www.", Qt::CaseInsensitive) ||
           token.startsWith(u"mailto:", Qt::CaseInsensitive) ||
           (token.contains(u'@') && token.indexOf(u'.', token.indexOf(u'@')) > 0);
}

// The word as the dictionary spells apostrophes.
QByteArray dictionaryForm(const QString& word) {
    QString w = word;
    w.replace(QChar(0x2019), QLatin1Char('\''));
    return w.toUtf8();
}

}  // namespace

// --- The worker ------------------------------------------------------------------------------

class SpellWorker {
  public:
    explicit SpellWorker(SpellChecker* owner) : owner_(owner), thread_([this] { run(); }) {}

    ~SpellWorker() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void check(QStringList words, quint64 generation) {
        push(false, CheckJob{std::move(words), 0, generation});
    }
    void setLanguage(const QString& tag, quint64 generation) { push(false, LanguageJob{tag, generation}); }
    void add(const QString& word) { push(false, AddJob{word}); }
    std::future<QStringList> suggest(const QString& word) {
        auto promise = std::make_shared<std::promise<QStringList>>();
        std::future<QStringList> answer = promise->get_future();
        push(true, SuggestJob{word, std::move(promise)});
        return answer;
    }

  private:
    struct CheckJob {
        QStringList words;
        qsizetype next = 0;
        quint64 generation = 0;
    };
    struct LanguageJob {
        QString tag;
        quint64 generation = 0;
    };
    struct AddJob {
        QString word;
    };
    struct SuggestJob {
        QString word;
        std::shared_ptr<std::promise<QStringList>> promise;
    };
    using Job = std::variant<CheckJob, LanguageJob, AddJob, SuggestJob>;

    void push(bool urgent, Job job) {
        {
            std::lock_guard lock(mutex_);
            (urgent ? urgent_ : jobs_).push_back(std::move(job));
        }
        wake_.notify_one();
    }

    void run() {
        broker_ = enchant_broker_init();
        listLanguages();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return quit_ || !urgent_.empty() || !jobs_.empty(); });
                if (quit_) break;
                std::deque<Job>& from = urgent_.empty() ? jobs_ : urgent_;
                job = std::move(from.front());
                from.pop_front();
            }
            std::visit([this](auto& j) { perform(j); }, job);
        }
        if (dict_) enchant_broker_free_dict(broker_, dict_);
        if (broker_) enchant_broker_free(broker_);
    }

    void listLanguages() {
        QStringList tags;
        if (broker_) {
            enchant_broker_list_dicts(
                broker_,
                [](const char* const tag, const char* const, const char* const, const char* const,
                   void* data) {
                    auto* list = static_cast<QStringList*>(data);
                    const QString t = QString::fromUtf8(tag);
                    if (!list->contains(t)) list->append(t);
                },
                &tags);
        }
        tags.sort();
        QString chosen;
        for (const QString& wanted : {QLocale::system().name(), QStringLiteral("en_US")}) {
            if (broker_ && enchant_broker_dict_exists(broker_, wanted.toUtf8().constData())) {
                chosen = wanted;
                break;
            }
        }
        if (chosen.isEmpty() && !tags.isEmpty()) chosen = tags.first();
        open(chosen);
        QMetaObject::invokeMethod(
            owner_, [owner = owner_, tags, chosen] { owner->receiveLanguages(tags, chosen); },
            Qt::QueuedConnection);
    }

    void open(const QString& tag) {
        if (dict_) enchant_broker_free_dict(broker_, dict_);
        dict_ = broker_ && !tag.isEmpty() ? enchant_broker_request_dict(broker_, tag.toUtf8().constData())
                                          : nullptr;
    }

    void perform(CheckJob& job) {
        if (job.generation != generation_) return;
        QList<SpellChecker::Answer> answers;
        const qsizetype end = std::min(job.words.size(), job.next + kChunk);
        for (; job.next < end; ++job.next) {
            const QString& word = job.words[job.next];
            const QByteArray utf8 = dictionaryForm(word);
            // Without a dictionary nothing is marked.
            const bool correct = !dict_ || enchant_dict_check(dict_, utf8.constData(), utf8.size()) <= 0;
            answers.append({word, correct});
        }
        const quint64 generation = job.generation;
        QMetaObject::invokeMethod(
            owner_, [owner = owner_, generation, answers] { owner->receiveAnswers(generation, answers); },
            Qt::QueuedConnection);
        if (job.next < job.words.size()) {
            // The rest waits its turn: words typed meanwhile are answered first.
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
    }

    void perform(LanguageJob& job) {
        generation_ = job.generation;
        open(job.tag);
    }

    void perform(AddJob& job) {
        if (!dict_) return;
        const QByteArray utf8 = dictionaryForm(job.word);
        enchant_dict_add(dict_, utf8.constData(), utf8.size());
    }

    void perform(SuggestJob& job) {
        QStringList out;
        if (dict_) {
            const QByteArray utf8 = dictionaryForm(job.word);
            size_t count = 0;
            char** list = enchant_dict_suggest(dict_, utf8.constData(), utf8.size(), &count);
            for (size_t i = 0; i < count && out.size() < SpellChecker::kMaxSuggestions; ++i)
                out << QString::fromUtf8(list[i]);
            if (list) enchant_dict_free_string_list(dict_, list);
        }
        job.promise->set_value(out);
    }

    SpellChecker* owner_;
    // Worker thread only.
    EnchantBroker* broker_ = nullptr;
    EnchantDict* dict_ = nullptr;
    quint64 generation_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> urgent_;
    std::deque<Job> jobs_;
    bool quit_ = false;
    std::thread thread_;
};

// --- Words -----------------------------------------------------------------------------------

QList<SpellChecker::Word> SpellChecker::wordsToCheck(const QString& text) {
    QList<Word> words;
    // Addresses are skipped whole: find the whitespace-separated tokens that are addresses.
    QList<std::pair<int, int>> skipped;
    for (int i = 0; i < text.size();) {
        while (i < text.size() && text[i].isSpace()) ++i;
        int end = i;
        while (end < text.size() && !text[end].isSpace()) ++end;
        if (end > i && isAddressToken(QStringView(text).mid(i, end - i))) skipped.append({i, end});
        i = end;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = 0;
    std::size_t skip = 0;
    for (int end = finder.toNextBoundary(); end != -1; start = end, end = finder.toNextBoundary()) {
        if (!(finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)) continue;
        const int length = end - start;
        if (length < 2 || length > kLongestWord) continue;
        while (skip < static_cast<std::size_t>(skipped.size()) && skipped[skip].second <= start) ++skip;
        if (skip < static_cast<std::size_t>(skipped.size()) && skipped[skip].first < end) continue;
        bool letters = false, digits = false, lower = false, innerUpper = false;
        for (int i = start; i < end; ++i) {
            const QChar c = text[i];
            if (c.isLetter()) letters = true;
            if (c.isDigit() || c == u'_') digits = true;
            if (c.isLower()) lower = true;
            if (c.isUpper() && i > start) innerUpper = true;
        }
        if (!letters || digits) continue;
        // Abbreviations (NASA, HTML) and names written in mixed case (iPhone, macOS).
        if (!lower && length <= 6) continue;
        if (lower && innerUpper) continue;
        words.append({start, length});
    }
    return words;
}

// --- The highlighter -------------------------------------------------------------------------

SpellChecker::SpellChecker(QObject* parent) : QSyntaxHighlighter(parent) {
    misspelt_.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt_.setUnderlineColor(QColor(220, 30, 30));
    askTimer_.setSingleShot(true);
    askTimer_.setInterval(0);
    connect(&askTimer_, &QTimer::timeout, this, &SpellChecker::sendPending);
    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(0);
    connect(&redrawTimer_, &QTimer::timeout, this, &SpellChecker::drainRedraws);
    turnTimer_.setSingleShot(true);
    turnTimer_.setInterval(0);
    connect(&turnTimer_, &QTimer::timeout, this, [this] { drawnThisTurn_ = 0; });
    worker_ = std::make_unique<SpellWorker>(this);
}

SpellChecker::~SpellChecker() {
    attach(nullptr);
    {
        // The editor may have gone first, leaving its document behind: that is no edit either.
        const QSignalBlocker quiet(document());
        setDocument(nullptr);
    }
    // Joins the thread before this object goes: nothing it posts can reach a dead checker.
    worker_.reset();
}

void SpellChecker::attach(QTextEdit* editor) {
    if (editor_ == editor) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    if (editor_) {
        editor_->viewport()->removeEventFilter(this);
        // Taking the marks off is no edit either.
        const QSignalBlocker quiet(document());
        setDocument(nullptr);
    }
    editor_ = editor;
    forgetDrawing();
    if (editor_) {
        editor_->viewport()->installEventFilter(this);
        // The editor may be given another document (one per note): the marks follow it.
        connections_ << connect(editor_, &QTextEdit::cursorPositionChanged, this,
                                &SpellChecker::followDocument)
                     << connect(editor_, &QTextEdit::textChanged, this, &SpellChecker::followDocument);
    }
    setDocument(editor_ ? editor_->document() : nullptr);
    // Drawn at once, quietly, rather than by the highlighter's own deferred pass.
    redraw();
}

void SpellChecker::followDocument() {
    if (!editor_ || editor_->document() == document()) return;
    {
        QTextDocument* leaving = document();
        const QSignalBlocker quiet(leaving);
        // Taking the marks off a document lays the whole of it out again, which for a long note
        // costs far more than a frame just as it leaves the screen. A document nobody shows
        // needs no layout: the editor's next showing of it lays out what it shows.
        if (leaving) {
            leaving->setLayoutEnabled(false);
            // Its layout may still be laying out the rest of a long note a chunk per timer tick
            // (up to 200,000 characters a tick), and would go on once hidden: its timers are
            // held back until the editor shows it again, which starts its layout afresh.
            QObject* layout = leaving->documentLayout();
            if (!idleLayouts_.contains(layout)) {
                idleLayouts_.insert(layout);
                layout->installEventFilter(this);
                connect(layout, &QObject::destroyed, this, [this, layout] { idleLayouts_.remove(layout); });
            }
        }
        QTextDocument* coming = editor_->document();
        if (coming) {
            QObject* layout = coming->documentLayout();
            if (idleLayouts_.remove(layout)) {
                layout->removeEventFilter(this);
                disconnect(layout, &QObject::destroyed, this, nullptr);
            }
            if (!coming->isLayoutEnabled()) coming->setLayoutEnabled(true);
        }
        setDocument(coming);
    }
    forgetDrawing();
    redraw();
}

void SpellChecker::forgetDrawing() {
    waitingBlocks_.clear();
    waitingFor_.clear();
    redrawQueue_.clear();
    settled_.clear();
    deferredLeft_ = 0;
    deferredScan_ = 0;
    deferredWrapped_ = false;
    visibleFirst_ = QTextBlock();
    // Paragraphs marked as left over from an earlier pass are not any more.
    ++pass_;
}

void SpellChecker::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    forgetDrawing();
    redraw();
}

void SpellChecker::setLanguage(const QString& tag) {
    // Only a dictionary Enchant has (once it has said which): an unknown one would check nothing.
    if (tag == language_ || tag.isEmpty() || (!languages_.isEmpty() && !languages_.contains(tag))) return;
    language_ = tag;
    ++generation_;
    worker_->setLanguage(tag, generation_);
    restart();
}

void SpellChecker::restart() {
    answers_.clear();
    suggestions_.clear();
    asked_.clear();
    toAsk_.clear();
    forgetDrawing();
    redraw();
}

// Redrawing marks goes through an edit block of the document, which would report a change of
// the text to everyone listening (and the note would count as edited). The marks are not
// text: the document keeps quiet while they are drawn.
void SpellChecker::redraw(const QTextBlock& block) {
    if (!document()) return;
    const QSignalBlocker quiet(document());
    if (block.isValid()) {
        drawingOne_ = true;
        rehighlightBlock(block);
        drawingOne_ = false;
    } else {
        rehighlight();
    }
}

bool SpellChecker::isIdle() const {
    return asked_.isEmpty() && toAsk_.isEmpty() && settled_.isEmpty() && redrawQueue_.isEmpty() &&
           deferredLeft_ == 0;
}

bool SpellChecker::isCorrect(const QString& word, bool* known) const {
    *known = true;
    if (ignored_.contains(word)) return true;
    const auto it = answers_.constFind(word);
    if (it != answers_.constEnd()) return *it;
    *known = false;
    return true;
}

void SpellChecker::highlightBlock(const QString& text) {
    auto* data = dynamic_cast<BlockData*>(currentBlockUserData());
    // A paragraph waits under a fresh id each time it is drawn, so answers meant for an
    // earlier drawing of it are told apart.
    if (data && data->id) {
        waitingBlocks_.remove(data->id);
        data->id = 0;
    }
    if (!enabled_) return;
    // A whole note drawn at once (opened, pasted, checking switched on): the first paragraphs
    // now, the rest a slice at a time from the event loop.
    if (!drawingOne_ && ++drawnThisTurn_ == 1) turnTimer_.start();
    if (!drawingOne_ && drawnThisTurn_ > kParagraphsAtOnce) {
        if (!data) {
            data = new BlockData;
            setCurrentBlockUserData(data);
        }
        if (data->deferredPass != pass_) {
            data->deferredPass = pass_;
            if (deferredLeft_++ == 0) deferredScan_ = 0;
            // Behind the scan: it takes one more pass from the top.
            if (currentBlock().position() < deferredScan_) deferredWrapped_ = false;
            redrawTimer_.start();
        }
        return;
    }
    if (data && data->deferredPass == pass_ && deferredLeft_ > 0) --deferredLeft_;
    if (data) data->deferredPass = 0;
    Waiting* waiting = nullptr;
    for (const Word& w : wordsToCheck(text)) {
        const QString word = text.mid(w.start, w.length);
        bool known = false;
        if (!isCorrect(word, &known)) setFormat(w.start, w.length, misspelt_);
        if (known) continue;
        if (!waiting) {
            if (!data) {
                data = new BlockData;
                setCurrentBlockUserData(data);
            }
            data->id = nextBlockId_++;
            waiting = &waitingBlocks_[data->id];
            waiting->cursor = QTextCursor(currentBlock());
        }
        QList<int>& blocks = waitingFor_[word];
        if (blocks.isEmpty() || blocks.last() != data->id) {
            blocks.append(data->id);
            ++waiting->pending;
        }
        if (!asked_.contains(word)) {
            asked_.insert(word);
            toAsk_.append(word);
            askTimer_.start();
        }
    }
}

void SpellChecker::sendPending() {
    if (toAsk_.isEmpty()) return;
    worker_->check(std::exchange(toAsk_, {}), generation_);
}

void SpellChecker::receiveAnswers(quint64 generation, const QList<Answer>& answers) {
    if (generation != generation_) return;
    for (const Answer& a : answers) {
        answers_.insert(a.word, a.correct);
        asked_.remove(a.word);
    }
    // Which paragraphs to draw again is worked out (and done) a slice at a time.
    settled_ += answers;
    redrawTimer_.start();
    emit wordsChecked();
}

void SpellChecker::settle(const Answer& a) {
    for (int id : waitingFor_.take(a.word)) {
        auto it = waitingBlocks_.find(id);
        if (it == waitingBlocks_.end()) continue;
        --it->pending;
        // A paragraph is drawn again for a misspelt word, or once all its words are known
        // (only to stop waiting: correct words change nothing on screen).
        if (!a.correct && !it->redraw) {
            it->redraw = true;
            redrawQueue_.append(id);
        } else if (it->pending == 0 && !it->redraw) {
            const QTextBlock block = it->cursor.block();
            if (auto* data = dynamic_cast<BlockData*>(block.userData()); data && data->id == id) data->id = 0;
            waitingBlocks_.erase(it);
        }
    }
}

std::pair<QTextBlock, int> SpellChecker::visibleBlocks() {
    if (!editor_ || !document()) return {};
    // One hit test per end of the viewport, and only when the view or the text moved.
    const QWidget* viewport = editor_->viewport();
    const std::array<int, 4> view{editor_->verticalScrollBar()->value(), viewport->width(),
                                  viewport->height(), document()->revision()};
    if (view != visibleKey_ || !visibleFirst_.isValid()) {
        visibleKey_ = view;
        // Asked of the layout at points within the text: in the document's margin a layout that
        // is still catching up (a long note shown again) answers with a paragraph far down, and
        // a cursor put there would lay out everything above it at once. A paragraph showing
        // only within the margin is taken in by stepping back one.
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        const qreal margin = document()->documentMargin();
        const QPointF top(editor_->horizontalScrollBar()->value() + margin, view[0] + margin);
        const QPointF bottom(top.x(), view[0] + std::max<qreal>(margin, viewport->height() - 1 - margin));
        const QTextBlock first = document()->findBlock(std::max(0, layout->hitTest(top, Qt::FuzzyHit)));
        const QTextBlock last = document()->findBlock(std::max(0, layout->hitTest(bottom, Qt::FuzzyHit)));
        visibleFirst_ = first.previous().isValid() ? first.previous() : first;
        visibleCount_ = std::max(1, last.blockNumber() - visibleFirst_.blockNumber() + 1);
    }
    return {visibleFirst_, visibleCount_};
}

bool SpellChecker::drawIfPending(const QTextBlock& block) {
    const auto* data = dynamic_cast<BlockData*>(block.userData());
    if (!data) return false;
    if (data->deferredPass == pass_) {
        redraw(block);
        return true;
    }
    if (!data->id) return false;
    const auto it = waitingBlocks_.constFind(data->id);
    if (it == waitingBlocks_.constEnd() || !it->redraw) return false;
    redraw(block);
    return true;
}

void SpellChecker::drainRedraws() {
    // A slice of the marks per turn of the event loop, the paragraphs on screen first, so
    // keystrokes never wait behind a note's worth of redrawing. Nothing here walks all the
    // paragraphs waiting: the screen's few, then the queue from its front, then the note from
    // where the last slice stopped.
    QElapsedTimer clock;
    clock.start();
    const auto timeLeft = [&clock](qint64 budget = kRedrawSliceNs) { return clock.nsecsElapsed() < budget; };
    qsizetype settled = 0;
    while (settled < settled_.size() && (settled % 64 != 0 || timeLeft(kRedrawSliceNs / 2)))
        settle(settled_[settled++]);
    settled_.remove(0, settled);

    if ((!redrawQueue_.isEmpty() || deferredLeft_ > 0) && timeLeft()) {
        auto [block, count] = visibleBlocks();
        for (int i = 0; i < count && block.isValid() && timeLeft(); ++i, block = block.next())
            drawIfPending(block);
    }
    while (!redrawQueue_.isEmpty() && timeLeft()) {
        const int id = redrawQueue_.takeFirst();
        const auto it = waitingBlocks_.constFind(id);
        if (it == waitingBlocks_.constEnd()) continue;
        const QTextBlock block = it->cursor.block();
        const auto* data = dynamic_cast<BlockData*>(block.userData());
        if (data && data->id == id)
            redraw(block);
        else
            // The paragraph went away (joined with another, which was drawn afresh then).
            waitingBlocks_.remove(id);
    }
    // Paragraphs left over from drawing a whole note, in the note's order. Edits may move a
    // paragraph behind the scan: one more pass from the top finds it, and a pass that finds
    // none means the rest went away with their text.
    if (deferredLeft_ > 0 && document()) {
        QTextBlock block = document()->findBlock(deferredScan_);
        bool found = false;
        while (deferredLeft_ > 0 && timeLeft()) {
            if (!block.isValid()) {
                if (deferredWrapped_ && !found) {
                    deferredLeft_ = 0;
                    break;
                }
                deferredWrapped_ = true;
                found = false;
                block = document()->begin();
                continue;
            }
            // Drawing a paragraph the layout has not reached yet would lay out everything before
            // it at once (tens of milliseconds deep in a long note): the scan waits for the
            // layout, which goes on a slice at a time meanwhile.
            if (!isLaidOut(block)) break;
            found = drawIfPending(block) || found;
            block = block.next();
        }
        deferredScan_ = block.isValid() ? block.position() : document()->characterCount();
    }
    if (!redrawQueue_.isEmpty() || !settled_.isEmpty() || deferredLeft_ > 0) redrawTimer_.start();
}

void SpellChecker::receiveLanguages(const QStringList& languages, const QString& chosen) {
    languages_ = languages;
    if (language_.isEmpty()) language_ = chosen;
    emit languagesChanged();
}

bool SpellChecker::isMarkedAt(int position) const {
    if (!document()) return false;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !block.layout()) return false;
    const int offset = position - block.position();
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (offset >= r.start && offset < r.start + r.length &&
            r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            return true;
    return false;
}

QStringList SpellChecker::suggestions(const QString& word) {
    const auto it = suggestions_.constFind(word);
    if (it != suggestions_.constEnd()) return *it;
    std::future<QStringList> answer = worker_->suggest(word);
    if (answer.wait_for(kSuggestionWait) != std::future_status::ready) return {};
    const QStringList list = answer.get();
    suggestions_.insert(word, list);
    return list;
}

void SpellChecker::ignoreWord(const QString& word) {
    ignored_.insert(word);
    rehighlightWord(word);
}

void SpellChecker::addToDictionary(const QString& word) {
    worker_->add(word);
    answers_.insert(word, true);
    rehighlightWord(word);
}

void SpellChecker::rehighlightWord(const QString& word) {
    if (!document()) return;
    QTextBlock last;
    QTextCursor c(document());
    for (;;) {
        c = document()->find(word, c, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
        if (c.isNull()) break;
        if (c.block() != last) {
            last = c.block();
            redraw(last);
        }
    }
}

QMenu* SpellChecker::createContextMenu(const QPoint& viewportPos) {
    if (!editor_) return nullptr;
    const QPoint docPos =
        viewportPos + QPoint(editor_->horizontalScrollBar()->value(), editor_->verticalScrollBar()->value());
    QMenu* menu = editor_->createStandardContextMenu(docPos);
    QAction* first = menu->actions().value(0);
    auto insert = [&](QAction* a) { menu->insertAction(first, a); };

    if (enabled_) {
        const QTextCursor at = editor_->cursorForPosition(viewportPos);
        const QTextBlock block = at.block();
        const int offset = at.position() - block.position();
        const QString text = block.text();
        for (const Word& w : wordsToCheck(text)) {
            if (offset < w.start || offset > w.start + w.length) continue;
            const QString word = text.mid(w.start, w.length);
            bool known = false;
            if (isCorrect(word, &known) || !known) break;
            const int from = block.position() + w.start;
            const QStringList guesses = suggestions(word);
            for (const QString& guess : guesses) {
                auto* a = new QAction(guess, menu);
                QFont bold = a->font();
                bold.setBold(true);
                a->setFont(bold);
                a->setEnabled(!editor_->isReadOnly());
                connect(a, &QAction::triggered, this, [this, from, word, guess] {
                    if (!editor_ || editor_->isReadOnly()) return;
                    QTextCursor c(document());
                    c.setPosition(from);
                    c.setPosition(from + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
                    if (c.selectedText() != word) return;  // the text changed under the menu
                    c.insertText(guess);
                });
                insert(a);
            }
            if (guesses.isEmpty()) {
                auto* none = new QAction(tr("No Guesses Found"), menu);
                none->setEnabled(false);
                insert(none);
            }
            menu->insertSeparator(first);
            auto* add = new QAction(tr("Add to Dictionary"), menu);
            connect(add, &QAction::triggered, this, [this, word] { addToDictionary(word); });
            insert(add);
            auto* ignore = new QAction(tr("Ignore"), menu);
            connect(ignore, &QAction::triggered, this, [this, word] { ignoreWord(word); });
            insert(ignore);
            menu->insertSeparator(first);
            break;
        }
    }

    menu->addSeparator();
    auto* languageMenu = menu->addMenu(tr("Spelling Language"));
    auto* group = new QActionGroup(languageMenu);
    for (const QString& tag : languages_) {
        const QLocale locale(tag);
        const QString name =
            locale.language() == QLocale::C
                ? tag
                : QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                                QLocale::territoryToString(locale.territory()));
        auto* a = languageMenu->addAction(name);
        a->setData(tag);
        a->setCheckable(true);
        a->setChecked(tag == language_);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setLanguage(tag); });
    }
    if (languages_.isEmpty()) languageMenu->addAction(tr("No Dictionaries"))->setEnabled(false);
    auto* checking = menu->addAction(tr("Check Spelling While Typing"));
    checking->setCheckable(true);
    checking->setChecked(enabled_);
    connect(checking, &QAction::toggled, this, &SpellChecker::setEnabled);
    if (!extraActions_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(extraActions_);
    }
    return menu;
}

bool SpellChecker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Timer && idleLayouts_.contains(watched)) return true;
    // The type first: the editor is not looked at while it is being taken apart.
    if (event->type() == QEvent::ContextMenu && editor_ && watched == editor_->viewport()) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = createContextMenu(e->pos());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(e->globalPos());
        return true;
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

}  // namespace quillet::gui
