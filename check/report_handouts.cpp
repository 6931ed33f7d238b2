/*
 * Lays out the handouts as a list of paths and contents, without writing anything to disk. Each
 * variant gets a folder with its task text and samples; if there are students, the same content is
 * repeated in the Moodle folder of those who have one, and two lists, one CSV and one HTML, record
 * who got which variant.
 */
#include "handouts.h"

#include "report.h"
#include "text.h"

#include <map>

namespace check {

std::vector<HandoutFile> handoutFiles(const Handouts &h)
{
    std::vector<HandoutFile> files;
    // Points into h.variants, which stays unchanged for the whole call, so the texts are not
    // copied for the lookup. If two variants share a name, the later one is found.
    std::map<std::string, const VariantHandout *> byName;
    for (const VariantHandout &v : h.variants) {
        byName[v.name] = &v;
        files.push_back({v.name + "/feladat.txt", v.text});
        for (const SampleHandout &s : v.samples) {
            files.push_back({v.name + "/samples/" + s.name + ".in", s.input});
            files.push_back({v.name + "/samples/" + s.name + ".out", s.output});
        }
    }
    // Without students there is nothing to list, so neither kiosztas file is made.
    if (h.students.empty())
        return files;
    std::string csv = "azonosito,nev,valtozat\n";
    std::string rows;
    for (const HandedOut &s : h.students) {
        csv += csvField(s.identity, ',') + "," + csvField(s.name, ',') + "," +
               csvField(s.variant, ',') + "\n";
        rows += "<tr><td>" + markup(s.identity) + "</td><td>" + markup(s.name) + "</td><td>" +
                markup(s.variant) + "</td></tr>\n";
        // find, unlike [], adds no null entry for an unknown variant. Such a student still has a
        // row in both lists but gets no folder.
        const auto own = byName.find(s.variant);
        if (!s.moodleFolder.empty() && own != byName.end()) {
            const std::string folder = "moodle/" + s.moodleFolder + "/";
            files.push_back({folder + "feladat.txt", own->second->text});
            for (const SampleHandout &sample : own->second->samples) {
                files.push_back({folder + "samples/" + sample.name + ".in", sample.input});
                files.push_back({folder + "samples/" + sample.name + ".out", sample.output});
            }
        }
    }
    files.push_back({"kiosztas.csv", csv});
    files.push_back({"kiosztas.html",
                     "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<title>Ki melyik változatot kapta</title>\n"
                     "<style>body{font-family:sans-serif;margin:2em}"
                     "table{border-collapse:collapse}"
                     "th,td{border:1px solid #888;padding:.2em .6em;text-align:left}"
                     "thead{display:table-header-group}</style>\n</head>\n<body>\n"
                     "<h1>Ki melyik változatot kapta</h1>\n<table>\n<thead><tr><th>Azonosító</th>"
                     "<th>Név</th><th>Változat</th></tr></thead>\n<tbody>\n" +
                         rows + "</tbody>\n</table>\n</body>\n</html>\n"});
    return files;
}

} // namespace check
