/*
 * Turns a TOML settings file into command-line words and a command line back into such a file.
 * withConfig lifts --config out of the arguments, parses the file, translates its keys through the
 * option table and splices the resulting words in where --config stood; configText walks a command
 * line and writes the options it finds as keys. Both depend on options() for names, for whether a
 * value follows (a non-null shape) and for which values are paths. Bad input to withConfig ends in
 * Misuse. Built without toml++, withConfig can still pass through a line that has no --config, and
 * configText works unchanged.
 */
#include "config.h"

#include "files.h"
#include "options.h"
#include "text.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

// Built without CMake where toml++'s header is missing (MinGW, MSVC).
#if !defined(FELADAT_NO_TOML) && !__has_include(<toml++/toml.h>)
#define FELADAT_NO_TOML
#endif
#ifndef FELADAT_NO_TOML
#include <toml++/toml.h>
#endif

namespace check {

namespace fs = std::filesystem;

namespace {

// Matches a whole word against the long name or the alias; null means the word is no option, which
// configText takes for a submission.
const Option *optionNamed(const std::string &word)
{
    for (const Option &o : options())
        if (word == o.name || (o.alias != nullptr && word == o.alias))
            return &o;
    return nullptr;
}

// A key is the option's name without its dashes: "late-penalty", "j".
std::string keyOf(const Option &o)
{
    const std::string name = o.name;
    // Strips the leading dashes and keeps the inner ones, so "--late-penalty" gives
    // "late-penalty".
    return name.substr(name.find_first_not_of('-'));
}

// Values of these options are rebased on the settings file's folder, in both directions.
bool isPath(const Option &o)
{
    return o.completes == Completes::File || o.completes == Completes::Folder;
}

#ifndef FELADAT_NO_TOML

// Compares with the key made from o.name, so an alias is not accepted as a key.
const Option *keyed(const std::string &key)
{
    for (const Option &o : options())
        if (key == keyOf(o))
            return &o;
    return nullptr;
}

// The options a command line names, by their long names, up to "--".
std::set<std::string> namedIn(const std::vector<std::string> &args)
{
    std::set<std::string> named;
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i)
        if (const Option *o = optionNamed(args[i])) {
            // The long name goes in even where the alias was typed, so that an alias on the
            // command line also overrides the file's key.
            named.insert(o->name);
            // Steps over the option's value, which could otherwise be taken for an option when it
            // is spelled like one.
            i += o->shape != nullptr ? 1 : 0;
        }
    return named;
}

std::string lineOf(const toml::node &n)
{
    return std::to_string(n.source().begin.line) + ". sora";
}

// One value of the key's option as the command line gives it; throws
// Misuse for a value of another kind.
std::string wordOf(const toml::node &n, const Option &o, const std::string &where)
{
    if (const auto *s = n.as_string()) {
        if (o.shape == nullptr)
            throw Misuse(where + ": " + o.name + " kapcsoló, true vagy false legyen");
        return s->get();
    }
    if (n.is_integer() || n.is_floating_point()) {
        if (o.shape == nullptr)
            throw Misuse(where + ": " + o.name + " kapcsoló, true vagy false legyen");
        // A bare number becomes the text a command line would carry: 10 gives "10", 2.50 gives
        // "2.5".
        std::ostringstream number;
        if (n.is_integer())
            number << n.as_integer()->get();
        else
            number << n.as_floating_point()->get();
        return number.str();
    }
    // Reached by what is neither text nor number: a boolean, a date, a table or an array inside an
    // array.
    throw Misuse(where + ": " + std::string(o.name) +
                 (o.shape == nullptr ? " kapcsoló, true vagy false legyen"
                                     : " értéke szöveg vagy szám legyen, idézőjelek között"));
}

#endif

} // namespace

std::vector<std::string> withConfig(const std::vector<std::string> &args)
{
    std::string file;
    std::vector<std::string> own;
    std::size_t at = 0; // where in `own` the file's words go: where --config stood
    std::size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] != "--config") {
            own.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size())
            throw Misuse("--config: hiányzik az értéke");
        file = args[++i];
        // For the words a --config f b, own holds just "a" here, so at is 1 and the file's words
        // land between "a" and "b". A second --config replaces both the file and the place.
        at = own.size();
    }
    // "--" and what follows it are copied unread, so a "--config" there stays an ordinary word.
    own.insert(own.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (file.empty())
        return args;
#ifdef FELADAT_NO_TOML
    (void)at;
    throw Misuse("--config: ez a feladat-check TOML olvasó nélkül fordult (libtomlplusplus-dev), "
                 "add meg a kapcsolókat a parancssorban");
#else
    std::string text;
    try {
        text = readFile(file);
    } catch (const Failure &) {
        throw Misuse("--config: nem olvasható: " + file);
    }
    toml::table table;
    try {
        table = toml::parse(text, file);
    } catch (const toml::parse_error &e) {
        throw Misuse("--config: " + file + " " + std::to_string(e.source().begin.line) +
                     ". sora: nem TOML: " + std::string(e.description()));
    }
    std::error_code ec;
    // Made absolute first: the parent of a bare "feladat.toml" would be an empty path.
    const fs::path folder = fs::absolute(file, ec).parent_path();
    const std::set<std::string> given = namedIn(own);
    std::vector<std::string> taken;
    std::vector<std::pair<const Option *, std::string>> keys; // for the mode, below
    // toml++ keeps a table sorted by key, so the words come out in that order, not in the file's.
    for (const auto &[key, node] : table) {
        const std::string where = "--config: " + file + " " + lineOf(node);
        const Option *o = keyed(std::string(key.str()));
        const std::string name = o != nullptr ? o->name : "";
        if (o == nullptr || name == "--config" || name == "--write-config")
            throw Misuse(where + ": ismeretlen kulcs: " + std::string(key.str()) +
                         " (a kulcsok a hosszú kapcsolók „--” nélkül, például late-penalty)");
        // Recorded before the override test below, so a key the command line overrides must still
        // suit the mode.
        keys.emplace_back(o, where);
        if (given.count(o->name) != 0)
            continue;
        std::vector<const toml::node *> values;
        // An array repeats the option once per element; an empty one adds nothing.
        if (const auto *list = node.as_array()) {
            if (o->shape == nullptr)
                throw Misuse(where + ": " + o->name + " kapcsoló, true vagy false legyen");
            for (const toml::node &v : *list)
                values.push_back(&v);
        } else {
            values.push_back(&node);
        }
        if (o->shape == nullptr) {
            if (!node.is_boolean())
                throw Misuse(where + ": " + o->name + " kapcsoló, true vagy false legyen");
            // false adds no word, the same as leaving the key out.
            if (node.as_boolean()->get())
                taken.push_back(o->name);
            continue;
        }
        for (const toml::node *v : values) {
            std::string word = wordOf(*v, *o, "--config: " + file + " " + lineOf(*v));
            // With the file in /t/a, "../in" becomes /t/in. An empty value stays empty, since
            // joining it would turn it into the folder itself.
            if (isPath(*o) && !word.empty() && fs::path(word).is_relative())
                word = (folder / word).lexically_normal().string();
            taken.insert(taken.end(), {o->name, word});
        }
    }
    std::vector<std::string> all = own;
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), taken.begin(), taken.end());
    // The mode is taken from the merged line, so words from the file count towards it as well.
    const Mode mode = modeOf(all);
    for (const auto &[o, where] : keys)
        if ((o->modes & mode) == 0)
            throw Misuse(where + ": " + o->name + ": itt nem használható");
    return all;
#endif
}

std::string configText(const std::vector<std::string> &args, const fs::path &file)
{
    std::error_code ec;
    const fs::path folder = fs::absolute(file, ec).parent_path();
    // A basic TOML string: backslash escapes, control characters as \uXXXX.
    const auto quoted = [](const std::string &s) {
        std::string q = "\"";
        for (const char c : s) {
            // Without the cast, bytes of UTF-8 letters could be negative where char is signed, and
            // would pass the u < 0x20 test below and be escaped.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\')
                q += std::string("\\") + c;
            else if (u < 0x20 || u == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", u);
                q += escape;
            } else
                q += c;
        }
        return q + "\"";
    };
    // Remembers first appearances, because the map and the set would sort the options by name.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> values;
    std::set<std::string> switches;
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        const Option *o = optionNamed(args[i]);
        if (o == nullptr)
            continue; // a submission
        const std::string name = o->name;
        // --only is one re-grade's: in the task's file, every later grading
        // would grade those students alone.
        const bool skipped = name == "--config" || name == "--write-config" || name == "--only";
        if (o->shape == nullptr) {
            if (!skipped && switches.insert(name).second)
                order.push_back(name);
            continue;
        }
        if (i + 1 >= args.size())
            break;
        // The value is consumed even for a skipped option; left in place, it would be read as the
        // next word.
        std::string value = args[++i];
        if (skipped)
            continue;
        if (isPath(*o) && !value.empty()) {
            // From the folder /t/a, /t/in becomes "../in". The result is empty where no relative
            // path exists, as between two Windows drives, and the value then stays as typed.
            const fs::path relative = fs::absolute(value, ec).lexically_relative(folder);
            if (!relative.empty())
                value = relative.generic_string();
        }
        if (values.count(name) == 0)
            order.push_back(name);
        values[name].push_back(value);
    }
    std::string text = "# feladat-check --config: a feladat kapcsolói, a parancssor felülírja "
                       "őket\n";
    for (const std::string &name : order) {
        text += keyOf(*optionNamed(name)) + " = ";
        if (switches.count(name) != 0) {
            text += "true\n";
            continue;
        }
        const std::vector<std::string> &v = values[name];
        // One value is written as a string, several as an array, and withConfig reads both forms.
        // Numbers are quoted too, which wordOf accepts.
        if (v.size() == 1) {
            text += quoted(v[0]) + "\n";
            continue;
        }
        text += "[";
        for (std::size_t k = 0; k < v.size(); ++k)
            text += (k ? ", " : "") + quoted(v[k]);
        text += "]\n";
    }
    return text;
}

} // namespace check
