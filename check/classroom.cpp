#include "classroom.h"

#include "dates.h"

#include <cstdint>
#include <memory>
#include <mutex>

// Built without CMake where libgit2's headers are missing (MinGW, MSVC).
#if !defined(FELADAT_NO_GIT) && !__has_include(<git2.h>)
#define FELADAT_NO_GIT
#endif
#ifndef FELADAT_NO_GIT
#include <git2.h>
#endif

namespace check {

namespace {

#ifndef FELADAT_NO_GIT

// A student's object store, packs and loose objects together.
constexpr std::uintmax_t storeCap = std::uintmax_t{256} << 20;
// A source read out of a commit.
constexpr std::uintmax_t sourceCap = std::uintmax_t{1} << 20;
// Commits walked back from HEAD to the due time.
constexpr int walkCap = 100000;

// Why the clone's .git is not read, in Hungarian; empty where it may be:
// a folder of its own (not a link, nor a file naming another), no object
// store borrowed from elsewhere, no link inside, and where `bounded`,
// within the bound (a walk through its history reads many objects).
std::string refusal(const fs::path &clone, bool bounded)
{
    std::error_code ec;
    const fs::path git = clone / ".git";
    if (fs::is_symlink(git, ec))
        return "a .git hivatkozás (link), nem a tároló saját mappája";
    if (!fs::is_directory(git, ec))
        return "a .git nem mappa (egy másik helyen álló tárolóra mutat)";
    for (const char *borrowed : {"objects/info/alternates", "commondir"})
        if (fs::exists(git / borrowed, ec) || fs::is_symlink(git / borrowed, ec))
            return std::string("a tároló máshonnan is vesz objektumokat (.git/") + borrowed + ")";
    std::uintmax_t bytes = 0;
    for (auto it = fs::recursive_directory_iterator(git, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_symlink(st))
            return "hivatkozás (link) van a .git mappában: " +
                   fs::relative(it->path(), clone, ec).generic_string();
        if (fs::is_regular_file(st))
            bytes += it->file_size(ec);
        if (bounded && bytes > storeCap)
            return "a tároló nagyobb, mint " + std::to_string(storeCap >> 20) + " MiB";
    }
    return ec ? "a .git nem olvasható: " + ec.message() : "";
}

std::string gitError(const std::string &what)
{
    const git_error *e = git_error_last();
    return "a git-tároló hibás (" + what +
           (e != nullptr && e->message != nullptr ? std::string(": ") + e->message
                                                  : std::string()) +
           ")";
}

struct Repo {
    git_repository *repo = nullptr;
    ~Repo() { git_repository_free(repo); }
};
struct Commit {
    git_commit *commit = nullptr;
    ~Commit() { git_commit_free(commit); }
};

void initOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        git_libgit2_init();
        // The teacher's own configuration has no say in a student's clone.
        for (const git_config_level_t level :
             {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL})
            git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "");
    });
}

// Opens the clone's own .git alone, searching nowhere else; sets `why`.
bool open(const fs::path &clone, Repo &r, std::string &why, bool bounded = true)
{
    why = refusal(clone, bounded);
    if (!why.empty())
        return false;
    initOnce();
    const std::string git = (clone / ".git").string();
    if (git_repository_open_ext(&r.repo, git.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) !=
        0) {
        why = gitError("nem nyitható meg");
        return false;
    }
    return true;
}

bool head(Repo &r, Commit &c, std::string &why)
{
    git_oid id;
    if (git_reference_name_to_id(&id, r.repo, "HEAD") != 0) {
        why = gitError("nincs olvasható commit a HEAD-en");
        return false;
    }
    // Its size from the object's header first: a store of any size is read
    // for one small object, never for a made-up commit as large as a pack.
    git_odb *odb = nullptr;
    std::size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    const bool small = git_repository_odb(&odb, r.repo) == 0 &&
                       git_odb_read_header(&size, &type, odb, &id) == 0 &&
                       type == GIT_OBJECT_COMMIT && size <= sourceCap;
    git_odb_free(odb);
    if (!small || git_commit_lookup(&c.commit, r.repo, &id) != 0) {
        why = gitError("nincs olvasható commit a HEAD-en");
        return false;
    }
    return true;
}

#endif

} // namespace

void readHandedIn(Submission &s)
{
    if (s.clone.empty())
        return;
#ifdef FELADAT_NO_GIT
    s.handedInProblem = "ez a feladat-check libgit2 nélkül fordult, a commitok idejét nem olvassa";
#else
    Repo r;
    Commit c;
    std::string why;
    if (!open(s.clone, r, why, false) || !head(r, c, why)) {
        s.handedInProblem = why;
        return;
    }
    s.handedIn = static_cast<long long>(git_commit_time(c.commit));
    s.handedInKnown = true;
#endif
}

void takeAtDue(Submission &s, long long due, const fs::path &into, int &newer)
{
    newer = 0;
    if (s.clone.empty() || !s.problem.empty())
        return;
#ifdef FELADAT_NO_GIT
    (void)due;
    (void)into;
    s.problem = "--at-due: ez a feladat-check libgit2 nélkül fordult, a commitokat nem olvassa";
#else
    Repo r;
    Commit c;
    std::string why;
    if (!open(s.clone, r, why) || !head(r, c, why)) {
        s.problem = why;
        return;
    }
    while (static_cast<long long>(git_commit_time(c.commit)) > due) {
        if (++newer > walkCap) {
            s.problem = "túl sok commit van a határidő után";
            return;
        }
        Commit parent;
        if (git_commit_parentcount(c.commit) == 0) {
            s.problem = "a határidő (" + momentSaid(due) + ") előtt nem volt commitja";
            return;
        }
        if (git_commit_parent(&parent.commit, c.commit, 0) != 0) {
            s.problem = gitError("egy commit nem olvasható");
            return;
        }
        std::swap(c.commit, parent.commit);
    }
    std::error_code ec;
    const std::string path = fs::relative(s.source, s.clone, ec).generic_string();
    char sha[12] = {};
    git_oid_tostr(sha, sizeof sha, git_commit_id(c.commit));
    const std::string at = "a határidő előtti utolsó commitja (" + std::string(sha) + ", " +
                           momentSaid(static_cast<long long>(git_commit_time(c.commit))) + ")";
    git_tree *tree = nullptr;
    git_tree_entry *entry = nullptr;
    git_blob *blob = nullptr;
    const auto done = [&] {
        git_blob_free(blob);
        git_tree_entry_free(entry);
        git_tree_free(tree);
    };
    if (git_commit_tree(&tree, c.commit) != 0) {
        s.problem = gitError(at + " fája nem olvasható");
        done();
        return;
    }
    if (git_tree_entry_bypath(&entry, tree, path.c_str()) != 0 ||
        git_tree_entry_type(entry) != GIT_OBJECT_BLOB ||
        git_tree_entry_filemode(entry) == GIT_FILEMODE_LINK) {
        s.problem = at + " nem tartalmaz " + path + " fájlt";
        done();
        return;
    }
    if (git_blob_lookup(&blob, r.repo, git_tree_entry_id(entry)) != 0) {
        s.problem = gitError(at + ": " + path + " nem olvasható");
        done();
        return;
    }
    if (static_cast<std::uintmax_t>(git_blob_rawsize(blob)) > sourceCap) {
        s.problem = at + ": " + path + " nagyobb, mint " + std::to_string(sourceCap >> 20) + " MiB";
        done();
        return;
    }
    const std::string bytes(static_cast<const char *>(git_blob_rawcontent(blob)),
                            static_cast<std::size_t>(git_blob_rawsize(blob)));
    done();
    fs::create_directories(into, ec);
    const fs::path file = into / fs::path(path).filename();
    writeFile(file, bytes);
    // The replay command names the working tree's: that is the student's to give.
    s.source = file.string();
    s.shownAs += " (" + at + ")";
    s.handedIn = static_cast<long long>(git_commit_time(c.commit));
    s.handedInKnown = true;
#endif
}

} // namespace check
