// Writes the licences of everything the game and the server ship with, from the Debian packages'
// own copyright files: the packages that own every shared library the binaries load (found with
// ldd and dpkg), plus the packages named on the command line (fonts, header-only libraries).
// A package without its copyright file, or a library no package owns, fails the build.
//
//   tilvo-licences --out FILE --binary PATH=USE ... --package NAME=USE ...
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Failure {
    std::string message;
};

// Runs a command that takes no input from outside the build (paths of the build and the system)
// and returns its standard output; a failing command is a failure of the build.
std::string Run(const std::string& command, bool mayFail = false) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw Failure{"cannot run: " + command};
    std::string out;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    const int status = pclose(pipe.release());
    if (status != 0 && !mayFail) throw Failure{"command failed: " + command};
    return out;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The shared libraries a binary loads, as ldd resolves them.
std::vector<std::string> LinkedLibraries(const std::string& binary) {
    std::vector<std::string> libraries;
    std::istringstream lines(Run("ldd " + Quote(binary)));
    for (std::string line; std::getline(lines, line);) {
        line = Trim(line);
        if (line.find("not found") != std::string::npos) throw Failure{binary + " needs a library that is not installed: " + line};
        std::string path;
        if (const auto arrow = line.find("=> "); arrow != std::string::npos) {
            path = line.substr(arrow + 3);
        } else if (!line.empty() && line.front() == '/') {
            path = line;
        }
        path = path.substr(0, path.find(' '));
        if (!path.empty() && path.front() == '/') libraries.push_back(path);
    }
    return libraries;
}

// The package that installed `path` (merged /usr: the database may know it by either name).
std::string OwningPackage(const std::string& path) {
    std::vector<std::string> names{path};
    std::error_code ec;
    const std::string real = fs::canonical(path, ec).string();
    if (!ec) names.push_back(real);
    for (const std::string& n : std::vector<std::string>(names)) {
        if (n.rfind("/usr/", 0) == 0) names.push_back(n.substr(4));
        else names.push_back("/usr" + n);
    }
    for (const std::string& n : names) {
        const std::string out = Trim(Run("dpkg-query -S " + Quote(n) + " 2>/dev/null", true));
        if (out.empty() || out.find(": ") == std::string::npos) continue;
        std::string package = out.substr(0, out.find(": "));
        package = package.substr(0, package.find(':'));  // drop the architecture
        if (package.find(',') == std::string::npos) return package;
    }
    throw Failure{path + " belongs to no Debian package; every library must come from one (scripts/install-deps)"};
}

std::string Field(const std::string& package, const std::string& field) {
    return Trim(Run("dpkg-query -W -f=" + Quote("${" + field + "}") + " " + Quote(package) + " 2>/dev/null", true));
}

// The short licence names of a machine-readable copyright file, in order of first use.
std::vector<std::string> LicenceNames(const std::string& copyright) {
    std::vector<std::string> names;
    std::istringstream lines(copyright);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("License:", 0) != 0) continue;
        const std::string name = Trim(line.substr(8));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

std::string HeaderField(const std::string& copyright, const std::string& key) {
    std::istringstream lines(copyright);
    for (std::string line; std::getline(lines, line);) {
        if (Trim(line).empty()) break;  // the header paragraph ends at the first blank line
        if (line.rfind(key + ":", 0) == 0) return Trim(line.substr(key.size() + 1));
    }
    return {};
}

bool IsWebAddress(const std::string& s) { return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0; }

std::pair<std::string, std::string> Split(const std::string& argument) {
    const auto eq = argument.find('=');
    if (eq == std::string::npos) throw Failure{"expected NAME=USE, got " + argument};
    return {argument.substr(0, eq), argument.substr(eq + 1)};
}

int Main(int argc, char** argv) {
    std::string out;
    std::map<std::string, std::set<std::string>> uses;  // package → "game", "server"
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--out") {
            out = value;
        } else if (flag == "--binary") {
            const auto [binary, use] = Split(value);
            for (const std::string& library : LinkedLibraries(binary)) uses[OwningPackage(library)].insert(use);
        } else if (flag == "--package") {
            const auto [package, use] = Split(value);
            uses[package].insert(use);
        } else {
            throw Failure{"unknown flag " + flag};
        }
    }
    if (out.empty() || uses.empty()) throw Failure{"usage: tilvo-licences --out FILE --binary PATH=USE ... --package NAME=USE ..."};

    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [package, users] : uses) {
        const fs::path path = fs::path("/usr/share/doc") / package / "copyright";
        std::ifstream file(path, std::ios::binary);
        if (!file) throw Failure{"the copyright file of " + package + " is missing: " + path.string() + " (reinstall the package)"};
        std::stringstream text;
        text << file.rdbuf();
        const std::string copyright = text.str();
        std::string homepage = Field(package, "Homepage");
        if (!IsWebAddress(homepage)) homepage = HeaderField(copyright, "Source");
        if (!IsWebAddress(homepage)) homepage.clear();
        std::string name = HeaderField(copyright, "Upstream-Name");
        entries.push_back({{"package", package},
                           {"name", name.empty() ? package : name},
                           {"version", Field(package, "Version")},
                           {"summary", Field(package, "binary:Summary")},
                           {"homepage", homepage},
                           {"licenses", LicenceNames(copyright)},
                           {"usedBy", std::vector<std::string>(users.begin(), users.end())},
                           {"copyright", copyright}});
    }
    fs::create_directories(fs::path(out).parent_path());
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << nlohmann::json{{"entries", entries}}.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (!file) throw Failure{"cannot write " + out};
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << "tilvo-licences: " << failure.message << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tilvo-licences: " << e.what() << "\n";
    }
    return 1;
}
