/*
 * Imports the notes of a CherryTree SQLite file, read-only and within limits on work and on data.
 * The rows of the node table are loaded first, then pictures, tables and code boxes are attached
 * to them by node id, and the children table gives the tree. A depth-first walk then turns each
 * node it reaches into one note, parents before children. All queries share one Database, whose
 * step budget is set at opening and not refilled. A failed query or a crossed limit refuses the
 * whole file, while an unreadable table or node text only adds a warning.
 */
#include "core/storage/CherryTreeDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace quillet {

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3";  // 16 bytes with its NUL

// The v2 close waits for statements that are still open, so the order in which they and the
// connection are destroyed does no harm.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// One row of the node table, with the objects found later in the image, grid and codebox tables.
// The walk at the end moves the contents out.
struct Node {
    std::string name;
    std::string txt;
    std::string syntax;
    std::string tags;
    double created = 0;
    double modified = 0;
    std::vector<CherryTreeObject> objects;
};

std::string columnText(sqlite3_stmt* s, int i) {
    // The text must be asked for before its size: the call may convert the value to UTF-8, and the
    // byte count then belongs to that form. Using the count keeps embedded NULs; an SQL NULL gives
    // an empty string.
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
             : std::string();
}

class Database {
  public:
    // Opens the file and sets the limits before any query runs. The progress handler keeps a
    // pointer to this object, so it must not move while the connection is open.
    bool open(const std::filesystem::path& path, std::uintmax_t fileSize, std::string& error) {
        sqlite3* db = nullptr;
        const int rc =
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        // Owned before the result is checked, because SQLite may hand back a connection even when
        // opening failed, and that one has to be closed too.
        db_.reset(db);
        if (rc != SQLITE_OK) {
            error =
                std::string("cannot open the database: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            return false;
        }
        // The file is someone else's: nothing in its schema runs with trust, no value grows past
        // what an import reads, and the whole read gets a budget of steps in proportion to the
        // file's size, so that no query of it can run for long.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxImportFileSize));
        sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 4096);
        // The budget counts handler calls, not single steps. A file of 1,000,000 bytes gets
        // (64,000,000 + 10,000,000) / 1000 = 74,000 calls.
        callsLeft_ = (kStepsPerByte * static_cast<std::int64_t>(fileSize) + kBaseSteps) / kStepsPerCall;
        sqlite3_progress_handler(db, kStepsPerCall, &Database::onProgress, this);
        return true;
    }

    // The count falls below zero only when onProgress has stopped a query, which tells that case
    // from SQLite's own errors.
    bool outOfSteps() const { return callsLeft_ < 0; }

    // Returns null with a reason when SQLite refuses the query, which is also how a table lacking
    // an expected column is noticed.
    Statement prepare(const char* sql, std::string& error) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql, -1, &s, nullptr) != SQLITE_OK) {
            error = std::string("not a CherryTree document: ") + sqlite3_errmsg(db_.get());
            return nullptr;
        }
        return Statement(s);
    }

    std::string lastError() const {
        if (outOfSteps()) return "reading it takes far longer than a database of its size can";
        return sqlite3_errmsg(db_.get());
    }

  private:
    // A nonzero answer makes SQLite interrupt the running query. The call that brings the count to
    // 0 still goes on; the next one stops it.
    static int onProgress(void* self) { return --static_cast<Database*>(self)->callsLeft_ < 0 ? 1 : 0; }

    // Reading a real document takes about one step a byte.
    static constexpr int kStepsPerCall = 1000;
    static constexpr std::int64_t kStepsPerByte = 64;
    static constexpr std::int64_t kBaseSteps = 10'000'000;
    std::unique_ptr<sqlite3, DbCloser> db_;
    std::int64_t callsLeft_ = 0;
};

// Steps through every row; false with a reason when SQLite fails part way.
template <typename F>
bool eachRow(Database& db, sqlite3_stmt* s, std::string& error, F&& f) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) f(s);
    // Any code but SQLITE_ROW ends the loop, and only SQLITE_DONE means that all rows were seen.
    // The callback cannot end the loop itself, so callers that have had enough return early from
    // each remaining row.
    if (rc != SQLITE_DONE) {
        error = "cannot read the database: " + db.lastError();
        return false;
    }
    return true;
}

// Lets a caller set the reason and return in one statement; the caller may pass a null error when
// it wants no reason.
std::optional<NotesReadResult> fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<NotesReadResult> readCherryTreeDatabase(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, ec);
    if (ec) return fail(error, "cannot open the file");
    {
        // SQLite would say "file is not a database" only at the first query; say it plainly.
        char magic[16] = {};
        // A file shorter than 16 bytes fails the count test below. This catches an empty file,
        // which SQLite would accept as an empty database. The stream closes with this block,
        // before SQLite opens the file.
        std::ifstream in(file, std::ios::binary);
        if (!in) return fail(error, "cannot open the file");
        in.read(magic, sizeof magic);
        if (in.gcount() != sizeof magic || std::memcmp(magic, kSqliteMagic, sizeof magic) != 0)
            return fail(error, "not a CherryTree document: the file is not an SQLite database");
    }
    std::string why;
    Database db;
    if (!db.open(file, fileSize, why)) return fail(error, why);

    // Only real tables are read: a view of the same name could compute anything at all.
    std::set<std::string> tables;
    {
        Statement s = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'", why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) { tables.insert(columnText(r, 0)); }))
            return fail(error, why);
    }
    // These two are required; image, grid and codebox may be absent, and their objects are then
    // simply not there.
    for (const char* needed : {"node", "children"}) {
        if (!tables.contains(needed))
            return fail(error, std::string("not a CherryTree document: it has no table \"") + needed + "\"");
    }

    // What SQLite hands over is counted: a real document holds no more than its file's size, so
    // more than that (values computed by the schema) is refused before it can fill the memory.
    std::uintmax_t bytesRead = 0;
    // The extra 1 MiB leaves room for small files: one of 20,480 bytes may yield 1,069,056.
    const std::uintmax_t maxBytes = fileSize + 1024 * 1024;
    // Counts a value after copying it, so the total can pass the limit within a row. The next
    // row's check and the one after the loop notice it.
    auto text = [&](sqlite3_stmt* r, int i) {
        std::string t = columnText(r, i);
        bytesRead += t.size();
        return t;
    };
    auto tooMuch = [&] { return bytesRead > maxBytes; };
    const std::string tooMuchReason = "not a CherryTree document: it yields more data than the file holds";

    std::map<std::int64_t, Node> nodes;
    {
        Statement s =
            db.prepare("SELECT node_id, name, txt, syntax, tags, ts_creation, ts_lastsave FROM node", why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                if (tooMuch()) return;
                // A repeated id overwrites the earlier row's fields, so the last row wins.
                Node& n = nodes[sqlite3_column_int64(r, 0)];
                n.name = text(r, 1);
                n.txt = text(r, 2);
                n.syntax = text(r, 3);
                n.tags = text(r, 4);
                n.created = sqlite3_column_double(r, 5);
                n.modified = sqlite3_column_double(r, 6);
            }))
            return fail(error, why);
        // Checked again here because the callback skips rows silently once over the limit, and the
        // last row may be the one that crossed it.
        if (tooMuch()) return fail(error, tooMuchReason);
    }
    NotesReadResult result;
    if (tables.contains("image")) {
        Statement s = db.prepare("SELECT node_id, offset, png, filename, anchor FROM image", why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                if (tooMuch()) return;
                auto it = nodes.find(sqlite3_column_int64(r, 0));
                // An object whose node does not exist has nowhere to go and is dropped.
                if (it == nodes.end()) return;
                CherryTreeObject o;
                // Clamped while still signed: -1 cast straight to size_t would become a huge
                // offset.
                o.offset = static_cast<std::size_t>(std::max<std::int64_t>(0, sqlite3_column_int64(r, 1)));
                // SQLite owns this memory and may reuse it at the next step, so the bytes are
                // copied into the object below.
                const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(r, 2));
                const int size = sqlite3_column_bytes(r, 2);
                bytesRead += static_cast<std::uintmax_t>(std::max(0, size));
                // A non-empty anchor column, a NULL picture or an empty one all count as an
                // anchor.
                if (!text(r, 4).empty() || !blob || size <= 0) {
                    o.kind = CherryTreeObject::Kind::Anchor;  // holds no picture, still takes its place
                    it->second.objects.push_back(std::move(o));
                    return;
                }
                o.kind = CherryTreeObject::Kind::Image;
                o.data = std::make_shared<const Bytes>(blob, blob + size);
                o.fileName = text(r, 3);
                it->second.objects.push_back(std::move(o));
            }))
            return fail(error, why);
        if (tooMuch()) return fail(error, tooMuchReason);
    }
    // Every CherryTree names its table of tables "grid".
    for (const char* table : {"grid", "codebox"}) {
        if (!tables.contains(table)) continue;
        // Both tables share the code below; the flag picks the query and how txt is read, as XML
        // cells for a grid or as the code itself for a codebox.
        const bool grid = std::strcmp(table, "grid") == 0;
        Statement s = db.prepare(grid ? "SELECT node_id, offset, txt FROM grid"
                                      : "SELECT node_id, offset, txt, syntax FROM codebox",
                                 why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                if (tooMuch()) return;
                auto it = nodes.find(sqlite3_column_int64(r, 0));
                if (it == nodes.end()) return;
                CherryTreeObject o;
                o.offset = static_cast<std::size_t>(std::max<std::int64_t>(0, sqlite3_column_int64(r, 1)));
                const std::string txt = text(r, 2);
                if (grid) {
                    o.kind = CherryTreeObject::Kind::Table;
                    std::string tableWhy;
                    auto xml = parseXml(txt, &tableWhy);
                    if (!xml) {
                        // The name is cut to 200 bytes to keep the warning short. Only this table
                        // is lost; the node and its other objects stay.
                        result.warnings.push_back("\"" + it->second.name.substr(0, 200) +
                                                  "\": a table was left out (" + tableWhy + ")");
                        return;
                    }
                    o.rows = cherryTreeTableRows(*xml);
                } else {
                    o.kind = CherryTreeObject::Kind::CodeBox;
                    o.code = txt;
                    o.syntax = text(r, 3);
                }
                // Pictures were added first, then come tables, then code boxes, so a node's list
                // need not be in offset order.
                it->second.objects.push_back(std::move(o));
            }))
            return fail(error, why);
        if (tooMuch()) return fail(error, tooMuchReason);
    }
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>>
        children;  // father -> (sequence, id)
    {
        // Reads integers only, so nothing here is added to bytesRead.
        Statement s = db.prepare("SELECT node_id, father_id, sequence FROM children", why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                children[sqlite3_column_int64(r, 1)].emplace_back(sqlite3_column_int64(r, 2),
                                                                  sqlite3_column_int64(r, 0));
            }))
            return fail(error, why);
    }
    // Pairs compare by sequence first, then by id, so equal sequences still give a fixed order:
    // (2,7), (1,9), (1,4) becomes (1,4), (1,9), (2,7).
    for (auto& [father, list] : children) std::sort(list.begin(), list.end());

    // Depth first from the top level; a node reached twice (a damaged file, or a node CherryTree
    // shares in two places) is read once. Titles stay short however deep the tree, and a tree
    // deeper than an XML document may be is refused, as it would be in a .ctd.
    std::set<std::int64_t> seen;
    // A node waiting to be read. Siblings share one parentPath instead of each holding a copy.
    struct Pending {
        std::int64_t id;
        std::size_t depth;
        std::shared_ptr<const std::string> parentPath;
    };
    // An explicit stack instead of recursion, so a deep tree does not use up the call stack.
    std::vector<Pending> stack;
    // Pushes in reverse so that the first child is popped first: 4, 9, 7 go on as 7, 9, 4. The
    // children of 4 then land above 9 and are read before it.
    auto pushChildren = [&](std::int64_t father, std::size_t depth, std::shared_ptr<const std::string> path) {
        auto it = children.find(father);
        if (it == children.end()) return;
        for (auto c = it->second.rbegin(); c != it->second.rend(); ++c)
            stack.push_back({c->second, depth, path});
    };
    // Father 0 stands for the top level, whose nodes have depth 1 and an empty parent path. Nodes
    // that cannot be reached from it are not imported.
    pushChildren(0, 1, std::make_shared<const std::string>());
    while (!stack.empty()) {
        Pending p = std::move(stack.back());
        stack.pop_back();
        auto it = nodes.find(p.id);
        // An id without a node row is skipped together with everything below it. The seen test
        // also ends cycles and keeps a node emptied further down from being read again.
        if (it == nodes.end() || !seen.insert(p.id).second) continue;
        if (p.depth > kMaxCherryTreeDepth)
            return fail(error, "its nodes are nested deeper than " + std::to_string(kMaxCherryTreeDepth) +
                                   " levels, more than CherryTree's documents hold");
        Node& n = it->second;
        auto path = std::make_shared<const std::string>(cherryTreePathTitle(*p.parentPath, n.name));
        ImportedNote note;
        note.title = *path;
        // From here on an empty syntax means rich text, which has to be XML; any other value marks
        // plain text or code.
        const std::string syntax = n.syntax == "custom-colors" ? std::string() : n.syntax;
        std::string xmlWhy;
        // Text that does not begin with "<" cannot be the node's XML, so the parser is not tried.
        auto xml = n.txt.starts_with("<") ? parseXml(n.txt, &xmlWhy) : std::nullopt;
        if (xml && xml->name == "node") {
            note.text = cherryTreeNodeText(*xml, std::move(n.objects), syntax);
        } else if (syntax.empty()) {
            // The note is still added with its title, dates and tags, and its children are still
            // visited.
            result.warnings.push_back("\"" + *path + "\": its text cannot be read (" + xmlWhy + ")");
        } else {
            // Plain text and code nodes may keep their text as it is.
            XmlNode holder;
            // Builds the tree that a rich_text element would give, so that cherryTreeNodeText
            // places the objects in plain text too. The reference stays valid because
            // holder.children does not grow again.
            XmlNode& rt = holder.children.emplace_back();
            rt.name = "rich_text";
            XmlNode& t = rt.children.emplace_back();
            t.kind = XmlNode::Kind::Text;
            t.text = std::move(n.txt);
            note.text = cherryTreeNodeText(holder, std::move(n.objects), syntax);
        }
        // A missing time reads as 0, and such a note gets no date here.
        if (n.created > 0) note.created = importtext::dateFromUnixSeconds(n.created);
        if (n.modified > 0) note.modified = importtext::dateFromUnixSeconds(n.modified);
        note.tags = cherryTreeTags(n.tags);
        n = Node{};  // read: its memory goes back
        result.notes.push_back(std::move(note));
        // Done last, since path is moved away and the note's title and warnings needed it before.
        pushChildren(p.id, p.depth + 1, std::move(path));
    }
    return result;
}

}  // namespace quillet
