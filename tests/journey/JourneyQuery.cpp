// What the journeys read from the game's files and the server's database, for the shell:
//   journey_query value FILE POINTER          the value at a JSON pointer ("/Game/moves"): a string
//                                             as it is, anything else as compact JSON
//   journey_query rows FILE POINTER FIELD...  a line per element of the array (or member of the
//                                             object, its key first) at POINTER: its FIELDs (keys,
//                                             or JSON pointers into it), tab-separated
//   journey_query sql DATABASE QUERY          the rows of an SQLite query, tab-separated, read-only
// FILE is a save dump (tilvo-save dump) or an interface dump (dump-ui). Tabs and line breaks in
// values are written as \t and \n, so one row stays one line. Exit 0 done, 1 nothing there (no
// such file, value or table), 2 bad usage.
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {
using Json = nlohmann::ordered_json;

constexpr int Done = 0;
constexpr int Missing = 1;
constexpr int Usage = 2;

std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Show(const Json& value) { return OneLine(value.is_string() ? value.get<std::string>() : value.dump()); }

std::optional<Json> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "journey_query: cannot open " << path << "\n";
        return std::nullopt;
    }
    Json json = Json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        std::cerr << "journey_query: " << path << " is not JSON\n";
        return std::nullopt;
    }
    return json;
}

// Null when the pointer is malformed or leads nowhere.
const Json* At(const Json& root, const std::string& pointer) {
    if (!pointer.empty() && pointer[0] != '/') {
        const auto found = root.is_object() ? root.find(pointer) : root.end();
        return root.is_object() && found != root.end() ? &*found : nullptr;
    }
    try {
        const Json::json_pointer at(pointer);
        return root.contains(at) ? &root.at(at) : nullptr;
    } catch (const Json::exception&) {
        return nullptr;
    }
}

int Value(const std::string& file, const std::string& pointer) {
    const auto json = Read(file);
    if (!json) return Missing;
    const Json* value = At(*json, pointer);
    if (!value) return Missing;
    std::cout << Show(*value) << "\n";
    return Done;
}

int Rows(const std::string& file, const std::string& pointer, const std::vector<std::string>& fields) {
    const auto json = Read(file);
    if (!json) return Missing;
    const Json* list = At(*json, pointer);
    if (!list || !list->is_structured()) return Missing;
    for (auto it = list->begin(); it != list->end(); ++it) {
        std::vector<std::string> cells;
        if (list->is_object()) cells.push_back(OneLine(it.key()));
        for (const std::string& field : fields) {
            const Json* value = At(*it, field);
            cells.push_back(value ? Show(*value) : "");
        }
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) line += (i > 0 ? "\t" : "") + cells[i];
        std::cout << line << "\n";
    }
    return Done;
}

int Sql(const std::string& database, const std::string& query) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::cerr << "journey_query: cannot open " << database << ": " << sqlite3_errmsg(db) << "\n";
        sqlite3_close(db);
        return Missing;
    }
    sqlite3_busy_timeout(db, 5000);  // the running server may be writing
    sqlite3_stmt* statement = nullptr;
    int status = Done;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::cerr << "journey_query: " << sqlite3_errmsg(db) << "\n";
        status = Missing;
    } else {
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (c > 0) line += "\t";
                const auto* text = sqlite3_column_text(statement, c);
                line += text ? OneLine(reinterpret_cast<const char*>(text)) : "";
            }
            std::cout << line << "\n";
        }
        if (step != SQLITE_DONE) {
            std::cerr << "journey_query: " << sqlite3_errmsg(db) << "\n";
            status = Missing;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "value") return Value(args[1], args[2]);
    if (args.size() >= 3 && args[0] == "rows") return Rows(args[1], args[2], {args.begin() + 3, args.end()});
    if (args.size() == 3 && args[0] == "sql") return Sql(args[1], args[2]);
    std::cerr << "usage: journey_query value FILE POINTER | rows FILE POINTER FIELD... | sql DATABASE QUERY\n";
    return Usage;
}
