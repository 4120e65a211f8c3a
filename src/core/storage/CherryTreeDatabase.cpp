/*
 * Imports a CherryTree SQLite file as a flat list of notes whose titles carry their path in the
 * tree. The node rows are loaded first, then images, tables and code boxes are attached to them by
 * node id, and finally the children table is sorted and walked from the top level to emit the
 * notes. Attaching has to finish before the walk, which moves each node's objects into its text. A
 * database error ends the import with a reason, while an unreadable table or node text only adds a
 * warning.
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

struct DbCloser {
    // The v2 close tolerates statements that are still open and postpones the real close until
    // they are finalized.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// A node row together with the objects embedded in its text. The objects arrive grouped by kind
// rather than by position, each carrying its own offset.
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
    // The text must be fetched before its length: the first call may convert the value to UTF-8,
    // and the byte count then refers to the converted form. SQL NULL becomes an empty string.
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
             : std::string();
}

class Database {
  public:
    bool open(const std::filesystem::path& path, std::string& error) {
        sqlite3* db = nullptr;
        // Read-only mode neither creates nor alters the file. NOMUTEX drops SQLite's own locking,
        // so the connection must stay with one thread at a time.
        const int rc =
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite usually hands back a handle even when opening fails, and it must be closed too,
        // so it is owned before rc is looked at. The handle also holds the error text.
        db_.reset(db);
        if (rc != SQLITE_OK) {
            error =
                std::string("cannot open the database: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            return false;
        }
        return true;
    }

    // A missing table or column already fails here, which is why the message says that this is not
    // a CherryTree document. The null Statement tells the caller to stop.
    Statement prepare(const char* sql, std::string& error) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql, -1, &s, nullptr) != SQLITE_OK) {
            error = std::string("not a CherryTree document: ") + sqlite3_errmsg(db_.get());
            return nullptr;
        }
        return Statement(s);
    }

    std::string lastError() const { return sqlite3_errmsg(db_.get()); }

  private:
    std::unique_ptr<sqlite3, DbCloser> db_;
};

// Steps through every row; false with a reason when SQLite fails part way.
template <typename F>
bool eachRow(Database& db, sqlite3_stmt* s, std::string& error, F&& f) {
    // Both the end of the rows and an error leave the loop, so rc must be checked afterwards.
    // Pointers SQLite gives for a row expire at the next step, so f has to copy what it keeps.
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) f(s);
    if (rc != SQLITE_DONE) {
        error = "cannot read the database: " + db.lastError();
        return false;
    }
    return true;
}

// Lets callers stop with a single return statement, and accepts a null error from those who do not
// want the reason.
std::optional<NotesReadResult> fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<NotesReadResult> readCherryTreeDatabase(const std::filesystem::path& file, std::string* error) {
    {
        // SQLite would say "file is not a database" only at the first query; say it plainly.
        char magic[16] = {};
        std::ifstream in(file, std::ios::binary);
        if (!in) return fail(error, "cannot open the file");
        in.read(magic, sizeof magic);
        // The count catches files shorter than 16 bytes, including an empty one, which SQLite
        // would accept as an empty database.
        if (in.gcount() != sizeof magic || std::memcmp(magic, kSqliteMagic, sizeof magic) != 0)
            return fail(error, "not a CherryTree document: the file is not an SQLite database");
    }
    std::string why;
    Database db;
    if (!db.open(file, why)) return fail(error, why);

    std::map<std::int64_t, Node> nodes;
    {
        Statement s =
            db.prepare("SELECT node_id, name, txt, syntax, tags, ts_creation, ts_lastsave FROM node", why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                // Rows are keyed by node_id, so a repeated id overwrites the earlier row.
                Node& n = nodes[sqlite3_column_int64(r, 0)];
                n.name = columnText(r, 1);
                n.txt = columnText(r, 2);
                n.syntax = columnText(r, 3);
                n.tags = columnText(r, 4);
                // A NULL time reads as 0, which the walk below treats as no date.
                n.created = sqlite3_column_double(r, 5);
                n.modified = sqlite3_column_double(r, 6);
            }))
            return fail(error, why);
    }
    NotesReadResult result;
    {
        Statement s = db.prepare("SELECT node_id, offset, png, filename, anchor FROM image", why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                auto it = nodes.find(sqlite3_column_int64(r, 0));
                // An object whose node does not exist has nowhere to go and is dropped without a
                // warning.
                if (it == nodes.end()) return;
                CherryTreeObject o;
                // A negative offset is raised to 0, since converting it to an unsigned type would
                // give a huge position.
                o.offset = static_cast<std::size_t>(std::max<std::int64_t>(0, sqlite3_column_int64(r, 1)));
                const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(r, 2));
                const int size = sqlite3_column_bytes(r, 2);
                if (!columnText(r, 4).empty() || !blob || size <= 0) {
                    o.kind = CherryTreeObject::Kind::Anchor;  // holds no picture, still takes its place
                    it->second.objects.push_back(std::move(o));
                    return;
                }
                o.kind = CherryTreeObject::Kind::Image;
                // The picture is copied because the blob pointer lasts only until the next row.
                o.data = std::make_shared<const Bytes>(blob, blob + size);
                o.fileName = columnText(r, 3);
                it->second.objects.push_back(std::move(o));
            }))
            return fail(error, why);
    }
    // TABLE is an SQL keyword, so that table name needs its quotes. The same quoted name tells the
    // two queries apart below.
    for (const char* sql :
         {"SELECT node_id, offset, txt FROM \"table\"", "SELECT node_id, offset, txt FROM codebox"}) {
        const bool table = std::strstr(sql, "\"table\"") != nullptr;
        Statement s = db.prepare(sql, why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                auto it = nodes.find(sqlite3_column_int64(r, 0));
                if (it == nodes.end()) return;
                CherryTreeObject o;
                o.offset = static_cast<std::size_t>(std::max<std::int64_t>(0, sqlite3_column_int64(r, 1)));
                const std::string txt = columnText(r, 2);
                if (table) {
                    o.kind = CherryTreeObject::Kind::Table;
                    std::string tableWhy;
                    auto xml = parseXml(txt, &tableWhy);
                    if (!xml) {
                        // Only this table is lost; reading goes on with the next row. The warning
                        // gives the bare node name because paths are not known until the tree is
                        // walked.
                        result.warnings.push_back("\"" + it->second.name + "\": a table was left out (" +
                                                  tableWhy + ")");
                        return;
                    }
                    o.rows = cherryTreeTableRows(*xml);
                } else {
                    o.kind = CherryTreeObject::Kind::CodeBox;
                    o.code = txt;
                }
                it->second.objects.push_back(std::move(o));
            }))
            return fail(error, why);
    }
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>>
        children;  // father -> (sequence, id)
    {
        Statement s = db.prepare("SELECT node_id, father_id, sequence FROM children", why);
        if (!s) return fail(error, why);
        if (!eachRow(db, s.get(), why, [&](sqlite3_stmt* r) {
                children[sqlite3_column_int64(r, 1)].emplace_back(sqlite3_column_int64(r, 2),
                                                                  sqlite3_column_int64(r, 0));
            }))
            return fail(error, why);
    }
    // Pairs compare by sequence first and by id on a tie, so (2,7), (1,9), (1,4) become (1,4),
    // (1,9), (2,7) and the order does not depend on how the rows arrived.
    for (auto& [father, list] : children) std::sort(list.begin(), list.end());

    // Depth first from the top level; a node reached twice (a damaged file) is read once.
    std::set<std::int64_t> seen;
    std::vector<std::pair<std::int64_t, std::string>> stack;
    // Pushes in reverse because the stack hands back the last entry first: children 4, 9, 7 go in
    // as 7, 9, 4 and come out as 4, 9, 7.
    auto pushChildren = [&](std::int64_t father, const std::string& path) {
        auto it = children.find(father);
        if (it == children.end()) return;
        for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.emplace_back(c->second, path);
    };
    // Father 0 stands for the top level, so a node with no chain of fathers leading to 0 is not
    // imported.
    pushChildren(0, {});
    while (!stack.empty()) {
        // The entry is moved into its own variables before pop_back destroys it.
        auto [id, parentPath] = std::move(stack.back());
        stack.pop_back();
        auto it = nodes.find(id);
        // An id without a node row is skipped along with whatever hangs below it. The seen check
        // also stops circles, and it protects the objects, which are moved out on the first visit.
        if (it == nodes.end() || !seen.insert(id).second) continue;
        Node& n = it->second;
        const std::string title = n.name.empty() ? std::string("Untitled") : n.name;
        const std::string path =
            parentPath.empty() ? title : parentPath + std::string(kCherryTreePathSeparator) + title;
        ImportedNote note;
        note.title = path;
        // The syntax "custom-colors" marks rich text and is turned into an empty string, which the
        // branches below test for.
        const std::string syntax = n.syntax == "custom-colors" ? std::string() : n.syntax;
        std::string xmlWhy;
        auto xml = n.txt.starts_with("<") ? parseXml(n.txt, &xmlWhy) : std::nullopt;
        // The root name matters because a code node may itself contain markup: text that parses
        // with the root "html" is not a CherryTree node and is kept literally when the node has a
        // syntax.
        if (xml && xml->name == "node") {
            note.text = cherryTreeNodeText(*xml, std::move(n.objects), syntax);
        } else if (syntax.empty()) {
            // The note is still added below with its title, dates and tags, and its children are
            // still visited.
            result.warnings.push_back("\"" + path + "\": its text cannot be read (" + xmlWhy + ")");
        } else {
            // Plain text and code nodes may keep their text as it is.
            XmlNode holder;
            // Wraps the raw text in the same shape as a parsed node, a rich_text element with one
            // text child, so that cherryTreeNodeText also puts the objects in for these nodes.
            XmlNode& rt = holder.children.emplace_back();
            rt.name = "rich_text";
            XmlNode& t = rt.children.emplace_back();
            t.kind = XmlNode::Kind::Text;
            t.text = n.txt;
            note.text = cherryTreeNodeText(holder, std::move(n.objects), syntax);
        }
        // Zero and negative times leave the date unset.
        if (n.created > 0) note.created = importtext::dateFromUnixSeconds(n.created);
        if (n.modified > 0) note.modified = importtext::dateFromUnixSeconds(n.modified);
        note.tags = cherryTreeTags(n.tags);
        result.notes.push_back(std::move(note));
        // Children are pushed after their parent's note is stored, so a parent comes before its
        // descendants in the result.
        pushChildren(id, path);
    }
    return result;
}

}  // namespace quillet
