/*
 * Turns a graded row into one JSON object and builds a Carried row back from it, through pairs of
 * writers and readers that must agree key by key. keptRowJson goes down through resultJson,
 * failedJson and findingJson; keptRows parses a grading's file and hands each submission's "kept"
 * object to carriedFrom, which mirrors that path. A reader that finds a required key missing
 * throws, and keptRows turns this into one Failure, so a file is taken whole or not at all. The
 * two digest functions use no JSON and are built either way, while under FELADAT_NO_JSON the other
 * two public functions are only stubs.
 */
#include "kept_row.h"

#include "fault.h"
#include "files.h"
#include "json_reader.h"
#include "results.h"
#include "text.h"

#include <cstdio>

namespace check {

namespace {

// Always 16 digits with leading zeros, so 255 gives 00000000000000ff. The fixed width lets
// inputsDigest join digests without a separator and still keep them apart. With the closing null
// it takes 17 of the 20 bytes.
std::string hex(std::uint64_t h)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

} // namespace

// Hashes the joined hex digests of the inputs in order, so a changed, added or reordered input
// gives another result. A range past the end is cut short: from 3 with count 5 over 6 inputs
// covers 3, 4 and 5. An empty range still gives 16 digits, the hash of an empty text, which is why
// keptRowJson handles a row without results itself.
std::string inputsDigest(const std::vector<Input> &inputs, std::size_t from, std::size_t count)
{
    std::string all;
    for (std::size_t i = from; i < from + count && i < inputs.size(); ++i)
        all += hex(inputs[i].digest);
    return hex(hashOf(all));
}

std::string sourceDigest(const fs::path &source)
{
    // A program handed in may be megabytes; past this it is not held to its bytes.
    constexpr std::uintmax_t largest = std::uintmax_t{64} << 20;
    // With an error code, a missing file is reported here instead of thrown as a filesystem
    // exception.
    std::error_code ec;
    // On error file_size returns the largest uintmax_t, so a file that cannot be measured already
    // fails the size test. A file of exactly 67108864 bytes is still hashed.
    if (source.empty() || fs::file_size(source, ec) > largest || ec)
        return "";
    // The file can still fail to be read after its size was, and that too ends as an empty digest,
    // not as a failed grading.
    try {
        return hex(hashOf(readFile(source)));
    } catch (const Failure &) {
        return "";
    }
}

#ifdef FELADAT_NO_JSON

std::string keptRowJson(const Grading &, const Graded &)
{
    return "";
}

// Throws instead of returning an empty map, which the caller could not tell from a grading that
// had no rows.
std::map<std::string, Carried> keptRows(const std::string &)
{
    throw Failure("--only: ez a feladat-check JSON olvasó nélkül fordult (nlohmann-json3-dev), "
                  "korábbi pontozást nem olvas");
}

#else

namespace {

using Json = nlohmann::json;

// A text as it is: a string where it is UTF-8, else its bytes in hex, so
// that a program's bytes come back the same.
Json bytes(const std::string &s)
{
    // ASCII bytes pass at once; for others utf8At gives the sequence's length, and 0 ends the loop
    // as not UTF-8.
    bool utf8 = true;
    for (std::size_t i = 0; i < s.size() && utf8; ++i) {
        if (static_cast<unsigned char>(s[i]) < 0x80)
            continue;
        unsigned code = 0;
        const std::size_t len = utf8At(s, i, code);
        utf8 = len != 0;
        // The loop's own step adds the last one: a two-byte letter at 3 moves i to 4 here, then to
        // 5.
        if (len > 1)
            i += len - 1;
    }
    if (utf8)
        return s;
    std::string digits;
    for (const char c : s) {
        char two[3];
        // Without the cast a negative char would be widened, 0x80 to ffffff80, and the two-digit
        // buffer would keep ff instead of 80.
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        digits += two;
    }
    // An object, never a string, so that unbytes can tell hex from a text that merely looks like
    // it: the bytes ff 41 become {"hex": "ff41"}.
    return Json{{"hex", digits}};
}

std::string unbytes(const Json &j)
{
    // The type of the value alone decides how it is read. Anything that is neither a string nor an
    // object with "hex" makes at throw.
    if (j.is_string())
        return j.get<std::string>();
    const std::string digits = j.at("hex").get<std::string>();
    std::string s;
    // Takes the digits in pairs: "ff41" is read at 0 and 2. The test on i + 1 keeps substr from
    // taking half a pair at the end.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        s += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return s;
}

Json texts(const std::vector<std::string> &v)
{
    Json a = Json::array();
    for (const std::string &s : v)
        a.push_back(bytes(s));
    return a;
}

std::vector<std::string> untexts(const Json &j)
{
    std::vector<std::string> v;
    for (const Json &s : j)
        v.push_back(unbytes(s));
    return v;
}

// What the writers read of how a run ended; its processor time and the
// like decided its verdict, which is kept, and a cached run keeps no more.
Json outcomeJson(const Outcome &o)
{
    // Enumerators are kept by their number, here and for verdicts, differences and findings.
    // Reordering one of those enums would change what files already written mean.
    return {{"kind", static_cast<int>(o.kind)},
            {"code", o.code},
            {"detail", bytes(o.detail)},
            {"seconds", o.seconds}};
}

Outcome outcomeFrom(const Json &j)
{
    Outcome o;
    o.kind = static_cast<Outcome::Kind>(j.at("kind").get<int>());
    o.code = j.at("code").get<int>();
    o.detail = unbytes(j.at("detail"));
    o.seconds = j.at("seconds").get<double>();
    return o;
}

Json stopJson(const Stop &s)
{
    return {{"stopped", s.stopped},
            {"outcome", outcomeJson(s.outcome)},
            {"out_of_memory", s.outOfMemory}};
}

Stop stopFrom(const Json &j)
{
    Stop s;
    s.stopped = j.at("stopped").get<bool>();
    s.outcome = outcomeFrom(j.at("outcome"));
    s.outOfMemory = j.at("out_of_memory").get<bool>();
    return s;
}

Json failureJson(const CheckerFailure &f)
{
    // The part is a char kept as its code, so '\0', which noFailure takes as unset, is written as
    // 0 and comes back as such.
    return {{"part", static_cast<int>(f.part)},
            {"who", bytes(f.who)},
            {"reason", bytes(f.reason)},
            {"message", bytes(f.message)},
            {"checker", bytes(f.checker)}};
}

CheckerFailure failureFrom(const Json &j)
{
    CheckerFailure f;
    f.part = static_cast<char>(j.at("part").get<int>());
    f.who = unbytes(j.at("who"));
    f.reason = unbytes(j.at("reason"));
    f.message = unbytes(j.at("message"));
    f.checker = unbytes(j.at("checker"));
    return f;
}

// True only where all five fields are at their starting values; a single one filled in is enough
// for resultJson to write the whole failure.
bool noFailure(const CheckerFailure &f)
{
    return f.part == '\0' && f.who.empty() && f.reason.empty() && f.message.empty() &&
           f.checker.empty();
}

// A run's result: the fields most runs leave as they start are left out, as
// a class holds tens of thousands of runs.
Json resultJson(const InputResult &r)
{
    const Judged &j = r.judged;
    const Difference &d = j.difference;
    // These three are written for every run, and resultFrom requires them. Each key added below
    // needs a default in resultFrom equal to the value for which it is left out here.
    Json o = {
        {"seconds", j.outcome.seconds}, {"passes", bitsOf(j.passes)}, {"parts", bitsOf(j.parts)}};
    if (!r.ran)
        o["ran"] = false;
    // A missing verdict is read back as number 0, so this holds only while AC is the enumerator
    // with value 0.
    if (j.verdict != Verdict::AC)
        o["verdict"] = static_cast<int>(j.verdict);
    // A plain exit with code 0 and no detail is left out. Its time is not lost, as "seconds"
    // stands beside the outcome.
    if (j.outcome.kind != Outcome::Exited || j.outcome.code != 0 || !j.outcome.detail.empty())
        o["outcome"] = outcomeJson(j.outcome);
    // Left out only where every field is at its start; otherwise all eight go out together, since
    // resultFrom reads them all with at.
    if (d.kind != Difference::None || d.line != 0 || d.expectedHas || d.actualHas ||
        !d.expected.empty() || !d.actual.empty() || d.expectedLength != 0 || d.actualLength != 0)
        o["difference"] = {
            {"kind", static_cast<int>(d.kind)},    {"line", d.line},
            {"expected_has", d.expectedHas},       {"actual_has", d.actualHas},
            {"expected", bytes(d.expected)},       {"actual", bytes(d.actual)},
            {"expected_length", d.expectedLength}, {"actual_length", d.actualLength}};
    if (j.bom)
        o["bom"] = true;
    if (!j.said.empty())
        o["said"] = texts(j.said);
    if (!j.credit.empty())
        o["credit"] = j.credit;
    if (j.outOfMemory)
        o["out_of_memory"] = true;
    if (!noFailure(j.checkerFailed))
        o["checker_failed"] = failureJson(j.checkerFailed);
    // The usual value is not an empty vector but one empty string for each part, and resultFrom
    // rebuilds exactly that when the key is missing.
    if (r.wrongLines != std::vector<std::string>(task::partCount))
        o["wrong_lines"] = texts(r.wrongLines);
    if (!r.dialogueSame)
        o["dialogue_same"] = false;
    // Neither element is itself an array, so the library makes a two-element array of this list,
    // not an object; the reader takes them by position, expected first.
    if (!r.dialogueChange.expected.empty() || !r.dialogueChange.actual.empty())
        o["dialogue_change"] = {bytes(r.dialogueChange.expected), bytes(r.dialogueChange.actual)};
    if (r.errorsCut)
        o["errors_cut"] = true;
    if (r.outputBytes != 0)
        o["output_bytes"] = r.outputBytes;
    return o;
}

InputResult resultFrom(const Json &j)
{
    InputResult r;
    r.ran = j.value("ran", true);
    Judged &jd = r.judged;
    jd.verdict = static_cast<Verdict>(j.value("verdict", 0));
    // A missing outcome means a plain exit. The kind is set outright, while code and detail stay
    // as a new Outcome has them.
    if (j.contains("outcome"))
        jd.outcome = outcomeFrom(j.at("outcome"));
    else
        jd.outcome.kind = Outcome::Exited;
    // The only source of the time where the outcome was left out; where it was written, both hold
    // the same number.
    jd.outcome.seconds = j.at("seconds").get<double>();
    jd.passes = bitsFrom(j.at("passes").get<std::string>());
    jd.parts = bitsFrom(j.at("parts").get<std::string>());
    if (j.contains("difference")) {
        const Json &d = j.at("difference");
        Difference &df = jd.difference;
        df.kind = static_cast<Difference::Kind>(d.at("kind").get<int>());
        df.line = d.at("line").get<std::size_t>();
        df.expectedHas = d.at("expected_has").get<bool>();
        df.actualHas = d.at("actual_has").get<bool>();
        df.expected = unbytes(d.at("expected"));
        df.actual = unbytes(d.at("actual"));
        df.expectedLength = d.at("expected_length").get<std::size_t>();
        df.actualLength = d.at("actual_length").get<std::size_t>();
    }
    jd.bom = j.value("bom", false);
    if (j.contains("said"))
        jd.said = untexts(j.at("said"));
    if (j.contains("credit"))
        jd.credit = j.at("credit").get<std::vector<double>>();
    jd.outOfMemory = j.value("out_of_memory", false);
    if (j.contains("checker_failed"))
        jd.checkerFailed = failureFrom(j.at("checker_failed"));
    // A default-made vector would have no entry for a part, so the missing key is filled with
    // partCount empty strings.
    r.wrongLines = j.contains("wrong_lines") ? untexts(j.at("wrong_lines"))
                                             : std::vector<std::string>(task::partCount);
    r.dialogueSame = j.value("dialogue_same", true);
    if (j.contains("dialogue_change"))
        r.dialogueChange = {unbytes(j.at("dialogue_change").at(0)),
                            unbytes(j.at("dialogue_change").at(1))};
    r.errorsCut = j.value("errors_cut", false);
    r.outputBytes = j.value("output_bytes", std::size_t{0});
    return r;
}

Json findingJson(const Finding &f)
{
    return {{"kind", static_cast<int>(f.kind)},
            {"line", f.line},
            {"variable", bytes(f.variable)},
            {"index", f.index},
            {"size", f.size},
            {"written", f.written},
            {"part", static_cast<int>(f.part)},
            {"input", bytes(f.input)},
            {"input_text", bytes(f.inputText)},
            {"said", bytes(f.said)}};
}

// Every key is required, unlike in resultFrom. A field added to findingJson and read here with at
// makes keptRows refuse files written before it.
Finding findingFrom(const Json &j)
{
    Finding f;
    f.kind = static_cast<Finding::Kind>(j.at("kind").get<int>());
    f.line = j.at("line").get<int>();
    f.variable = unbytes(j.at("variable"));
    f.index = j.at("index").get<long long>();
    f.size = j.at("size").get<long long>();
    f.written = j.at("written").get<bool>();
    f.part = static_cast<char>(j.at("part").get<int>());
    f.input = unbytes(j.at("input"));
    f.inputText = unbytes(j.at("input_text"));
    f.said = unbytes(j.at("said"));
    return f;
}

// A part's line that failed, and where: a PartFailure or the Shrunk input,
// which hold the same.
template <class Failed> Json failedJson(const Failed &f)
{
    return {{"part", static_cast<int>(f.part)},
            {"input", bytes(f.input)},
            {"expected", bytes(f.expected)},
            {"actual", bytes(f.actual)},
            {"expected_length", f.expectedLength},
            {"actual_length", f.actualLength},
            {"stop", stopJson(f.stop)},
            {"said", bytes(f.said)}};
}

// The caller names the type, as in failedFrom<Shrunk>, because it cannot be deduced from the JSON.
template <class Failed> Failed failedFrom(const Json &j)
{
    Failed f;
    f.part = static_cast<char>(j.at("part").get<int>());
    f.input = unbytes(j.at("input"));
    f.expected = unbytes(j.at("expected"));
    f.actual = unbytes(j.at("actual"));
    f.expectedLength = j.at("expected_length").get<std::size_t>();
    f.actualLength = j.at("actual_length").get<std::size_t>();
    f.stop = stopFrom(j.at("stop"));
    f.said = unbytes(j.at("said"));
    return f;
}

// The score the grading gave, before the rules after it: lateness first,
// then --never-lower, then the teacher's own.
double scoreAsGraded(const Graded &s)
{
    // Each rule leaves behind the score it found, and the earliest one that applied holds the
    // graded score. With late.before 8, computed 6 and score 10, a late row gives 8; were it not
    // late and wouldBe negative, an overridden one would give 6. Keeping the published score
    // instead would charge lateness twice on a carried row.
    if (s.late.due)
        return s.late.before;
    // A negative wouldBe means that this rule left no score behind; 0 is a real score and is
    // returned.
    if (s.wouldBe >= 0)
        return s.wouldBe;
    return s.overridden ? s.computed : s.score;
}

Carried carriedFrom(const Json &j)
{
    Carried c;
    // An alias into c, so what is filled in below leaves with the returned Carried.
    Graded &s = c.row;
    s.verdict = static_cast<Verdict>(j.at("verdict").get<int>());
    s.compileLog = unbytes(j.at("compile_log"));
    s.warnings = j.at("warnings").get<int>();
    s.linkedStatically = j.at("linked_statically").get<bool>();
    s.fromCache = j.at("from_cache").get<bool>();
    for (const Json &r : j.at("results"))
        s.results.push_back(resultFrom(r));
    s.fromEarlier = j.at("from_earlier").get<int>();
    s.samplesPassed = j.at("samples_passed").get<int>();
    s.randomPassed = j.at("random_passed").get<int>();
    s.ran = j.at("ran").get<int>();
    s.timeOuts = j.at("time_outs").get<int>();
    s.floods = j.at("floods").get<int>();
    s.passes = j.at("passes").get<std::vector<bool>>();
    s.partsPassed = j.at("parts_passed").get<std::vector<double>>();
    s.score = j.at("score").get<double>();
    s.firstFailed = j.at("first_failed").get<int>();
    s.firstInput = unbytes(j.at("first_input"));
    s.dialogue = j.at("dialogue").get<bool>();
    s.dialogueChange = {unbytes(j.at("dialogue_change").at(0)),
                        unbytes(j.at("dialogue_change").at(1))};
    s.errorsCut = j.at("errors_cut").get<bool>();
    s.smallest = failedFrom<Shrunk>(j.at("smallest"));
    for (const Json &f : j.at("failures"))
        s.failures.push_back(failedFrom<PartFailure>(f));
    s.checkerFailed = failureFrom(j.at("checker_failed"));
    s.checkerFailedOn = j.at("checker_failed_on").get<int>();
    s.checkerFailedInput = unbytes(j.at("checker_failed_input"));
    for (const Json &f : j.at("findings"))
        s.findings.push_back(findingFrom(f));
    s.otherVariant = unbytes(j.at("other_variant"));
    s.otherWhereItEnded = j.at("other_where_it_ended").get<bool>();
    // Set here and not read from the file: a row is carried because it came through this function.
    s.carried = true;
    c.inputs = untexts(j.at("inputs"));
    c.inputsDigest = j.at("inputs_digest").get<std::string>();
    c.sourceDigest = j.at("source_digest").get<std::string>();
    // Checks what the types alone do not: the verdict is none past NS, the vectors have one entry
    // for each rule and each part, and every result has its input's name. Three results with two
    // names are refused. The exception's text is never shown, since keptRows catches it and throws
    // its own message.
    if (s.verdict > Verdict::NS || s.passes.size() != ruleCount ||
        s.partsPassed.size() != task::partCount || c.inputs.size() != s.results.size())
        throw std::out_of_range("kept row");
    return c;
}

} // namespace

std::string keptRowJson(const Grading &g, const Graded &s)
{
    Json results = Json::array(), failures = Json::array(), findings = Json::array();
    std::vector<std::string> inputs;
    // Results and input names are filled in the same step, so index i means the same run in both;
    // carriedFrom refuses a row where their lengths differ.
    for (std::size_t i = 0; i < s.results.size(); ++i) {
        results.push_back(resultJson(s.results[i]));
        inputs.push_back(inputName(inputOf(g, s, i)));
    }
    for (const PartFailure &f : s.failures)
        failures.push_back(failedJson(f));
    for (const Finding &f : s.findings)
        findings.push_back(findingJson(f));
    // Each key here is read with at in carriedFrom, so the two lists change together. The score is
    // the one before the later rules, and the inputs' digest stays empty for a row without
    // results.
    const Json j = {
        {"verdict", static_cast<int>(s.verdict)},
        {"compile_log", bytes(s.compileLog)},
        {"warnings", s.warnings},
        {"linked_statically", s.linkedStatically},
        {"from_cache", s.fromCache},
        {"results", results},
        {"from_earlier", s.fromEarlier},
        {"samples_passed", s.samplesPassed},
        {"random_passed", s.randomPassed},
        {"ran", s.ran},
        {"time_outs", s.timeOuts},
        {"floods", s.floods},
        {"passes", s.passes},
        {"parts_passed", s.partsPassed},
        {"score", scoreAsGraded(s)},
        {"first_failed", s.firstFailed},
        {"first_input", bytes(s.firstInput)},
        {"dialogue", s.dialogue},
        {"dialogue_change", {bytes(s.dialogueChange.expected), bytes(s.dialogueChange.actual)}},
        {"errors_cut", s.errorsCut},
        {"smallest", failedJson(s.smallest)},
        {"failures", failures},
        {"checker_failed", failureJson(s.checkerFailed)},
        {"checker_failed_on", s.checkerFailedOn},
        {"checker_failed_input", bytes(s.checkerFailedInput)},
        {"findings", findings},
        {"other_variant", bytes(s.otherVariant)},
        {"other_where_it_ended", s.otherWhereItEnded},
        {"inputs", texts(inputs)},
        {"inputs_digest", s.results.empty()
                              ? std::string()
                              : inputsDigest(g.inputs, s.inputsFrom, s.results.size())},
        {"source_digest", s.student.digest}};
    // Exactly the doubles it holds, so that a carried score is the same to
    // the last bit. Every text is UTF-8 or hex by now; were one not, it is
    // mended rather than the class's JSON lost.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::map<std::string, Carried> keptRows(const std::string &file)
{
    // The last argument turns parse errors into a discarded value, tested below. The file is read
    // outside the try block, so a Failure from readFile keeps its own message.
    const nlohmann::json j = nlohmann::json::parse(readFile(file), nullptr, false);
    const std::string notOurs = "--only: " + file +
                                " nem egy pontozás JSON-ja ezzel a feladat-checkkel (a --json "
                                "kapcsoló írja), a többiek sorait nem tudom átvenni belőle";
    // The order matters: on a const value, operator[] with a missing key is undefined, so contains
    // has to come first.
    if (j.is_discarded() || !j.is_object() || !j.contains("submissions") ||
        !j["submissions"].is_array())
        throw Failure(notOurs);
    std::map<std::string, Carried> rows;
    // One row without "identity" or "kept", or with a value of the wrong type, refuses the whole
    // file, so no student is silently missing from the map. Where an identity occurs twice,
    // emplace keeps the first row.
    try {
        for (const Json &sub : j["submissions"])
            rows.emplace(sub.at("identity").get<std::string>(), carriedFrom(sub.at("kept")));
    } catch (const std::exception &) {
        // JSON errors, bad hex digits from stoi and carriedFrom's own out_of_range all arrive here
        // and become the same message for the teacher.
        throw Failure(notOurs);
    }
    return rows;
}

#endif

} // namespace check
