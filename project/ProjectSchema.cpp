/*
 * Reads a database's object list (its sqlite_master rows), either through the program's connection
 * or through a raw engine handle, and checks it against a reference list. The reference comes from
 * running a schema script in a throwaway in-memory database. A table passes when each of its
 * column definitions, compared as token sequences, appears among the reference's definitions for
 * that table and none repeats. Any other object passes only when its statement tokens equal the
 * reference's exactly.
 */
#include "project/ProjectSchema.h"

#include "project/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

namespace ombrelix {

namespace {

// Folds ASCII letters only; bytes of 0x80 and above are left as they are.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsWordByte(unsigned char c)
{
    // Bytes of 0x80 and above count as word bytes, so a multibyte UTF-8 name stays one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c >= 0x80;
}

// The statement as the engine reads it: words in lower case, quoted names and texts as
// written, every other sign alone; blanks, line ends and comments dropped.
std::vector<std::string> Tokens(const std::string& sql)
{
    std::vector<std::string> out;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // A line comment runs to its line end, or to the end of the text when no line end
            // follows.
            const std::size_t end = sql.find('\n', i);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (IsWordByte(c)) {
            std::size_t j = i;
            while (j < n && IsWordByte(static_cast<unsigned char>(sql[j])))
                ++j;
            out.push_back(Lower(sql.substr(i, j - i)));
            i = j;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A quote written twice stands for itself inside the quotes.
            const char close = c == '[' ? ']' : static_cast<char>(c);
            std::size_t j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    // Inside brackets a doubled close is no escape: "[a]]" ends at the first "]".
                    if (close != ']' && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            // The token keeps its quotes; an unclosed quote takes the rest of the text.
            out.push_back(sql.substr(i, j - i));
            i = j;
        } else {
            // For example, "a(b)" gives "a", "(", "b" and ")".
            out.emplace_back(1, static_cast<char>(c));
            ++i;
        }
    }
    return out;
}

std::string Join(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    std::string s;
    for (auto it = first; it != last; ++it) {
        if (!s.empty())
            s += ' ';
        s += *it;
    }
    return s;
}

// The column definitions of "CREATE TABLE name ( def, def, ... )", each as its words;
// false when the statement is not of that plain form.
bool ColumnDefinitions(const std::string& sql, const std::string& name, std::vector<std::string>& defs)
{
    const std::vector<std::string> t = Tokens(sql);
    // Six tokens is the least: create, table, name, "(", one word, ")". A quoted name, IF NOT
    // EXISTS, or anything after the last ")" fails this test.
    if (t.size() < 6 || t[0] != "create" || t[1] != "table" || t[2] != Lower(name) || t[3] != "(" || t.back() != ")")
        return false;
    defs.clear();
    int depth = 0;
    auto start = t.begin() + 4;
    // Commas inside parentheses, as in DECIMAL(10,2), stay inside their definition; a ")" that
    // closes more than was opened rejects the statement.
    for (auto it = start; it != t.end() - 1; ++it) {
        if (*it == "(")
            ++depth;
        else if (*it == ")" && --depth < 0)
            return false;
        else if (*it == "," && depth == 0) {
            // An empty definition, from a comma right after "(" or two commas in a row, rejects
            // the statement.
            if (it == start)
                return false;
            // Joining with single spaces makes "id  INTEGER" and "id INTEGER" equal.
            defs.push_back(Join(start, it));
            start = it + 1;
        }
    }
    // Unbalanced parentheses or a trailing comma reject the statement.
    if (depth != 0 || start == t.end() - 1)
        return false;
    defs.push_back(Join(start, t.end() - 1));
    return true;
}

bool TableAllowed(const SchemaObject& found, const SchemaObject& ref)
{
    std::vector<std::string> have, allowed;
    if (!ColumnDefinitions(found.sql, ref.name, have) || !ColumnDefinitions(ref.sql, ref.name, allowed))
        return false;
    std::set<std::string> seen;
    // For example, reference (a INT, b TEXT) allows found (b TEXT) or (b TEXT, a INT), but not (a
    // INT, a INT) or (a INTEGER).
    for (const std::string& def : have) {
        if (std::find(allowed.begin(), allowed.end(), def) == allowed.end() || !seen.insert(def).second)
            return false;
    }
    return true;
}

bool Allowed(const SchemaObject& found, const std::vector<SchemaObject>& reference)
{
    for (const SchemaObject& ref : reference) {
        // The type is compared exactly and the name without regard to case; the first reference
        // entry that matches decides the result.
        if (ref.type != found.type || Lower(ref.name) != Lower(found.name))
            continue;
        // A match is rejected when either side has no SQL, as with indexes the engine makes
        // itself, or when it belongs to another table.
        if (!found.hasSql || !ref.hasSql || Lower(ref.tableName) != Lower(found.tableName))
            return false;
        if (found.type == "table")
            return TableAllowed(found, ref);
        // Spacing, comments and keyword case may differ; nothing else may.
        return Tokens(found.sql) == Tokens(ref.sql);
    }
    // An object with no namesake in the reference is not allowed.
    return false;
}

}

std::vector<SchemaObject> ReadSchema(BDD_Connexion& db)
{
    std::vector<SchemaObject> objects;
    Statement st(db, "SELECT type, name, tbl_name, sql FROM sqlite_master;");
    while (st.Step()) {
        SchemaObject o;
        o.type = st.ColumnBytes(0);
        o.name = st.ColumnBytes(1);
        o.tableName = st.ColumnBytes(2);
        o.hasSql = !st.IsNull(3);
        o.sql = st.ColumnBytes(3);
        objects.push_back(std::move(o));
    }
    return objects;
}

std::vector<SchemaObject> ReadSchema(sqlite3* db)
{
    std::vector<SchemaObject> objects;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master;", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        auto bytes = [&](int c) {
            // A NULL value gives a null pointer and reads as an empty string, which is why hasSql
            // is taken from the column type.
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
            return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, c))) : std::string();
        };
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            SchemaObject o;
            o.type = bytes(0);
            o.name = bytes(1);
            o.tableName = bytes(2);
            o.hasSql = sqlite3_column_type(st, 3) != SQLITE_NULL;
            o.sql = bytes(3);
            objects.push_back(std::move(o));
        }
    }
    // Finalizing also runs when the prepare failed; rc then still holds the prepare error, so the
    // code below throws.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw BDD_MyException::ErreurRequete(sqlite3_errmsg(db), rc);
    return objects;
}

std::vector<SchemaObject> SchemaOfScript(const std::string& script)
{
    sqlite3* h = nullptr;
    // The engine can hand back a handle even when the open fails, so it is closed before throwing.
    if (sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        throw BDD_MyException::ErreurConnexion();
    }
    std::vector<SchemaObject> objects;
    try {
        // A script that fails, or whose schema read throws, leaves the list empty. So does a
        // script that defines nothing, and the throw below follows in each case.
        if (sqlite3_exec(h, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
            objects = ReadSchema(h);
    } catch (const BDD_MyException::Erreur&) {
        objects.clear();
    }
    sqlite3_close(h);
    if (objects.empty())
        throw BDD_MyException::ErreurRequete("the schema script does not run");
    return objects;
}

// Returns the first found object that is not allowed. redefined is true when the reference has an
// object of that type and name. When every object passes, the result is a default-built
// SchemaMismatch.
SchemaMismatch ForeignSchemaObject(const std::vector<SchemaObject>& found, const std::vector<SchemaObject>& reference)
{
    for (const SchemaObject& o : found) {
        if (Allowed(o, reference))
            continue;
        SchemaMismatch m;
        m.type = o.type;
        m.name = o.name;
        m.redefined = std::any_of(reference.begin(), reference.end(), [&](const SchemaObject& ref) {
            return ref.type == o.type && Lower(ref.name) == Lower(o.name);
        });
        return m;
    }
    return SchemaMismatch();
}

}
