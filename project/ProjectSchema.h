#pragma once
// Whether a file's schema is the project format's own. A project file may hold only the
// tables, indexes and triggers that the program's schema script makes (tables of older
// files may lack some of the columns); anything else a file carries (a trigger planted
// by someone, a view, a table of its own) would run or be read by the program's own
// statements, so such a file is not a project.

#include <string>
#include <vector>

struct sqlite3;

namespace ombrelix {

class BDD_Connexion;

// One row of a database's schema table.
struct SchemaObject {
    std::string type;       // "table", "index", "trigger" or "view"
    std::string name;
    std::string tableName;  // the table an index or a trigger belongs to
    std::string sql;        // the statement that made it (empty for the engine's own indexes)
    bool hasSql = false;
};

// The schema objects of the connection's main database. Throws as its statements do.
std::vector<SchemaObject> ReadSchema(BDD_Connexion& db);
// The same through a plain connection of the engine's; throws BDD_MyException::ErreurRequete
// with the engine's code when it cannot be read.
std::vector<SchemaObject> ReadSchema(sqlite3* db);

// The objects the schema script makes, read from a database in memory that ran it.
// Throws BDD_MyException::Erreur when the script does not run.
std::vector<SchemaObject> SchemaOfScript(const std::string& script);

// The first object of a file's schema that the reference does not allow.
struct SchemaMismatch {
    std::string type;        // "table", "index", "trigger" or "view"; empty when every object is allowed
    std::string name;
    bool redefined = false;  // the reference has an object of that type and name, made otherwise
    bool Found() const { return !type.empty(); }
};

// The first object of `found` that `reference` does not define, in a form the reference
// allows. Words are compared without regard to case and layout (blanks, line ends,
// comments), the way the engine reads them; a table may have any of the reference
// table's column definitions, but no other.
SchemaMismatch ForeignSchemaObject(const std::vector<SchemaObject>& found, const std::vector<SchemaObject>& reference);

}
