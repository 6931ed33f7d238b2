// The sandbox on Linux, in which every run of a submission, of the reference
// and of the compiler takes place.
//
// Theory of operation
//
// A sandbox is bubblewrap (bwrap) around this program, started again as a
// small helper inside it, its first process (pid 1) and not dumpable, so
// that a run of the same user cannot look into it. bwrap gives the helper
// new PID, network, IPC and UTS namespaces and a mount namespace in which
// only the system's folders (read only), a minimal /etc, a fresh /proc and
// /dev, a size-bounded /tmp, the one program or source the sandbox is for,
// and its working folder are to be seen; a box shows copies of its files
// and an empty working folder, so that no mount names a path of the
// teacher's machine. A box's helper serves its runs from a PID namespace of
// its own below bwrap's, and draws each run's pid at random. A teacher who
// is not root gets a user namespace as well; root gets none, and each
// sandbox runs as a user of its own instead, numbered from firstUid and
// taken under a lock file in lockFolder that no other grader on the machine
// can hold at the same time.
//
// The helper keeps only what it needs to make a run: CAP_SYS_ADMIN for the
// mounts and, as root, CAP_SETUID and CAP_SETGID to become the sandbox's
// user and CAP_KILL to end what runs as that user. It joins a new anonymous
// session keyring, which its runs share and cannot change. For each run it
// starts a child that, before exec:
//   1. makes a process group of its own in the sandbox's session;
//   2. leaves root for the sandbox's user (root), or drops every capability
//      (in a user namespace);
//   3. sets no_new_privs and loads the system-call filter (filterRules),
//      which kills the process on what no task program and no compiler
//      needs: key management, io_uring, perf events, bpf, ptrace, mounting,
//      new namespaces, POSIX message queues, loading modules and kernels,
//      and the like.
// After the command the helper kills everything else in the sandbox and
// reaps it (it is the subreaper there), counting the CPU time of the whole
// tree, and reports how the command ended. A box's runs share its mount and
// IPC namespaces, made once: before each run the helper looks at the rooms
// the last run could write in, the size-bounded tmpfs mounts on /tmp,
// /dev/shm and the working folder, and has each one it changed replaced by
// a new, empty one, and it removes every System V object, so that nothing
// of one run is there for the next, however it set the modes, and nothing it
// writes reaches the teacher's disk. It does so after answering for the last run,
// while the grader reads that run's output: a run pays only for what is its
// own, its process and its pid.
//
// Two ways of using it: runAlone() makes a sandbox for one run (the
// compiler); a Box makes one for all the runs of one program by one worker,
// and speaks to its helper over a socket of packets: a request carries the
// limits and the command, with the run's three standard streams as
// descriptors; the reply says how it ended. The run's standard input is a
// sealed copy in memory, so the run can neither change it nor reach the file
// behind it. The grader keeps the time itself: a box that does not answer
// within twice the limit and a grace is killed, and the run is a time-out however
// the helper was stopped. A run that ends its box is RE, and the next run
// gets a new box.

#if defined(__linux__)

#include "process_posix.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/keyctl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/sem.h>
#include <sys/sendfile.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#if !defined(FELADAT_NO_SECCOMP) && __has_include(<seccomp.h>)
#include <seccomp.h>
#define FELADAT_HAS_SECCOMP 1
#endif

namespace check {

using namespace posix;

namespace {

// --- The sandbox's users, when the grader is root ------------------------

// Unused elsewhere, so that the process limit holds in each sandbox: one
// run's fork loop cannot use up another's, nor another grader's.
const uid_t firstUid = 2000000000;
const uid_t userCount = 100000;
const char *const lockFolder = "/run/feladat-check";

// A user number held under its lock file; the lock goes with the process,
// however it ends.
struct User {
    uid_t uid = 0; // 0: the grader is not root, the sandbox has a user namespace
    int lock = -1;
    bool failed = false;
    User() = default;
    User(const User &) = delete;
    User &operator=(const User &) = delete;
    ~User()
    {
        if (lock >= 0)
            close(lock);
    }
};

void takeUser(User &u)
{
    if (geteuid() != 0)
        return;
    mkdir(lockFolder, 0700);
    for (uid_t n = 0; n < userCount; ++n) {
        const std::string file = std::string(lockFolder) + "/" + std::to_string(firstUid + n);
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            break;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            u.uid = firstUid + n;
            u.lock = fd;
            return;
        }
        close(fd);
    }
    u.failed = true;
}

// --- bubblewrap's arguments ------------------------------------------------

// What the compiler and a C++ program need of /etc: the loader's cache and
// the alternatives that name the compiler.
const char *const etcKept[] = {"/etc/alternatives", "/etc/ld.so.cache", "/etc/ld.so.conf",
                               "/etc/ld.so.conf.d"};

// A run's writable room: each of its tmpfs mounts, and bwrap's /tmp for the
// compiler's own files.
const char *const tmpRoom = "mode=1777,size=64m,nr_inodes=16384";
const char *const shmRoom = "mode=1777,size=16m,nr_inodes=1024";
const std::uint64_t folderBytes = std::uint64_t{64} << 20;
const char *const folderInodes = "nr_inodes=16384";
const char *const compilerTmp = "536870912";

std::string ownPath()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// Where a box shows its folder and what it sees: its runs get new, empty
// mounts on /tmp, which would hide the scratch folder's paths beneath it.
const char *const boxFolder = "/sandbox/work";
const char *const helperInside = "/sandbox/feladat-check";

std::string boxPath(std::size_t i, const std::string &path)
{
    return "/sandbox/" + std::to_string(i) + "/" + std::filesystem::path(path).filename().string();
}

// Files a sandbox shows as copies, bwrap reading each from a descriptor:
// a bind mount names its source in /proc/self/mountinfo, and a run is to see
// no path of the teacher's machine there. A copy is also runnable by the
// sandbox's user whatever the file's own mode.
struct Copies {
    std::vector<int> fds;
    Copies() = default;
    Copies(const Copies &) = delete;
    Copies &operator=(const Copies &) = delete;
    ~Copies()
    {
        for (const int fd : fds)
            close(fd);
    }
    // The descriptor's number, -1 where the file cannot be read. Above the
    // standard streams and the channel, which the child puts in place first.
    int add(const std::string &path)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
        close(fd);
        if (high >= 0)
            fds.push_back(high);
        return high;
    }
    void keepIn(Child &c) const
    {
        c.kept = fds.data();
        c.keptCount = fds.size();
    }
};

bool isFolder(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// bubblewrap's arguments around the helper, for runs in `folder` that see
// `visible` besides, each where it is outside; or, `moved`, each where
// boxPath() says, the files among them copied, and the folder an empty one
// at boxFolder, as every run gets a fresh one there. `helperWords` follow the
// helper's path.
std::vector<std::string> sandboxWords(const std::string &folder,
                                      const std::vector<std::string> &visible, bool moved,
                                      const std::vector<std::string> &helperWords, Copies &copies)
{
    const std::string helper = ownPath();
    // The helper is the sandbox's first process (no init of bubblewrap's
    // beside it, which a plain user's runs could look into) and is shown
    // where the teacher's paths are not.
    std::vector<std::string> w = {"bwrap", "--die-with-parent", "--new-session", "--as-pid-1"};
    if (geteuid() == 0) {
        // Root needs no user namespace for the mounts; the run leaves root for
        // the sandbox's user.
        for (const char *u :
             {"--unshare-ipc", "--unshare-pid", "--unshare-net", "--unshare-uts",
              "--unshare-cgroup-try", "--cap-drop", "ALL", "--cap-add", "CAP_SETUID", "--cap-add",
              "CAP_SETGID", "--cap-add", "CAP_SYS_ADMIN", "--cap-add", "CAP_KILL"})
            w.emplace_back(u);
    } else {
        for (const char *u :
             {"--unshare-all", "--unshare-user", "--disable-userns", "--cap-add", "CAP_SYS_ADMIN"})
            w.emplace_back(u);
    }
    for (const char *dir : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat st {};
        if (lstat(dir, &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char target[256] = {};
            const ssize_t n = readlink(dir, target, sizeof target - 1);
            if (n > 0)
                w.insert(w.end(), {"--symlink", std::string(target, static_cast<size_t>(n)), dir});
        } else if (S_ISDIR(st.st_mode)) {
            w.insert(w.end(), {"--ro-bind", dir, dir});
        }
    }
    w.insert(w.end(), {"--perms", "0755", "--dir", "/etc"});
    for (const char *kept : etcKept)
        w.insert(w.end(), {"--ro-bind-try", kept, kept});
    w.insert(w.end(), {"--proc", "/proc", "--dev", "/dev", "--perms", "1777", "--size", compilerTmp,
                       "--tmpfs", "/tmp"});
    // Each path as the sandbox shows it, whether it is copied, and the
    // folders on the way to it, open to pass through (bubblewrap makes them
    // 0700, which another user cannot pass).
    struct Shown {
        std::string outside, inside;
        bool copied;
    };
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < visible.size(); ++i)
        shown.push_back({visible[i], moved ? boxPath(i, visible[i]) : visible[i],
                         moved && !isFolder(visible[i])});
    // Copied only for a box: bwrap writes a copy under the limits its child
    // is started with, and a sandbox of one run starts under the run's own
    // (an output cap below the size of a sanitized build of this program).
    shown.push_back({helper, helperInside, moved});
    const std::string inFolder = moved ? std::string(boxFolder) : folder;
    std::set<std::string> ways;
    for (const Shown &b : shown)
        for (std::filesystem::path p = std::filesystem::path(b.inside).parent_path();
             p.has_relative_path(); p = p.parent_path())
            ways.insert(p.string());
    if (!folder.empty())
        for (std::filesystem::path p = std::filesystem::path(inFolder).parent_path();
             p.has_relative_path(); p = p.parent_path())
            ways.insert(p.string());
    for (const char *dir : {"/tmp", "/usr", "/etc", "/proc", "/dev"})
        ways.erase(dir);
    for (const std::string &way : ways) // in order of name, so each after its parent
        w.insert(w.end(), {"--perms", "0755", "--dir", way});
    for (const Shown &b : shown) {
        const int fd = b.copied ? copies.add(b.outside) : -1;
        if (fd >= 0)
            w.insert(w.end(), {"--perms", "0755", "--ro-bind-data", std::to_string(fd), b.inside});
        else // a folder, or a file that cannot be read here: bwrap says why
            w.insert(w.end(), {"--ro-bind", b.outside, b.inside});
    }
    if (!folder.empty() && moved)
        w.insert(w.end(), {"--perms", "0755", "--dir", inFolder, "--chdir", inFolder});
    else if (!folder.empty())
        w.insert(w.end(), {"--bind", folder, inFolder, "--chdir", inFolder});
    w.insert(w.end(), {"--clearenv", "--setenv", "PATH", "/usr/local/bin:/usr/bin:/bin", "--setenv",
                       "HOME", "/tmp", "--setenv", "LC_ALL", "C", helperInside});
    w.insert(w.end(), helperWords.begin(), helperWords.end());
    return w;
}

// --- Inside: the system-call filter --------------------------------------

#ifdef FELADAT_HAS_SECCOMP

// Calls that kill the process that makes them: none of them is needed to
// read numbers, write numbers or compile a program.
const char *const filterRules[] = {
    "add_key", "request_key", "keyctl",
    // the helper's keyring, new and empty, is the runs' (startHelper)
    "io_uring_setup", "io_uring_enter",
    "io_uring_register", // around every other rule
    "perf_event_open", "userfaultfd", "bpf", "lookup_dcookie", "fanotify_init", "ptrace",
    "process_vm_readv", "process_vm_writev", "pidfd_getfd", "kcmp", "mount", "umount2",
    "pivot_root", "chroot", "move_mount", "open_tree", "fsopen", "fsconfig", "fsmount", "fspick",
    "mount_setattr", "name_to_handle_at", "open_by_handle_at", "unshare",
    "setns", // namespaces
    "mq_open", "mq_unlink", "mq_timedsend", "mq_timedreceive", "mq_notify",
    "mq_getsetattr", // a box's runs share its IPC namespace
    "kexec_load", "kexec_file_load", "init_module", "finit_module", "delete_module", "reboot",
    "swapon", "swapoff", "acct", "quotactl", "syslog", "settimeofday", "clock_settime",
    "clock_adjtime", "adjtimex", "iopl", "ioperm", "vhangup"};

// The filter as the kernel takes it, made once in the helper.
std::vector<sock_filter> buildFilter()
{
    std::vector<sock_filter> program;
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (ctx == nullptr)
        return program;
    bool ok = true;
    for (const char *name : filterRules) {
        const int nr = seccomp_syscall_resolve_name(name);
        if (nr != __NR_SCMP_ERROR)
            ok = ok && seccomp_rule_add(ctx, SCMP_ACT_KILL_PROCESS, nr, 0) == 0;
    }
    // clone with a namespace flag kills; clone3 hides its flags behind a
    // pointer, so it is answered "not here" and the C library falls back to clone.
    const scmp_datum_t namespaces[] = {CLONE_NEWNS,  CLONE_NEWUSER, CLONE_NEWPID,    CLONE_NEWNET,
                                       CLONE_NEWIPC, CLONE_NEWUTS,  CLONE_NEWCGROUP, CLONE_NEWTIME};
    for (const scmp_datum_t flag : namespaces) {
        // SCMP_A0() is a C compound literal, which C++ does not have.
        scmp_arg_cmp first{};
        first.arg = 0;
        first.op = SCMP_CMP_MASKED_EQ;
        first.datum_a = flag;
        first.datum_b = flag;
        ok = ok &&
             seccomp_rule_add_array(ctx, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1, &first) == 0;
    }
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    int p[2];
    if (ok && pipe(p) == 0) {
        ok = seccomp_export_bpf(ctx, p[1]) == 0;
        close(p[1]);
        sock_filter chunk[64];
        for (ssize_t got; ok && (got = read(p[0], chunk, sizeof chunk)) > 0;)
            program.insert(program.end(), chunk,
                           chunk + static_cast<std::size_t>(got) / sizeof(sock_filter));
        close(p[0]);
    }
    seccomp_release(ctx);
    if (!ok)
        program.clear();
    return program;
}

#else

std::vector<sock_filter> buildFilter()
{
    return {};
}

#endif

// --- Inside: the way into a run ----------------------------------------------

// What a run's child does before exec (see the top of the file); only plain
// system calls, as it runs between vfork and exec.
struct Prison {
    uid_t user = 0;               // 0: the helper is in a user namespace
    const char *folder = nullptr; // the working folder; nullptr: the sandbox's own
    sock_fprog filter{};          // len 0: the helper's own, which a run inherits
    long processes = 0;
};

bool enterPrison(const void *with)
{
    const Prison &p = *static_cast<const Prison *>(with);
    if (p.processes > 0)
        setLimit(RLIMIT_NPROC, static_cast<std::uint64_t>(p.processes));
    if (p.user != 0) {
        if (setgroups(0, nullptr) != 0 || setgid(p.user) != 0 || setuid(p.user) != 0)
            return false;
    } else {
        __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 ||
            syscall(SYS_capset, &head, none) != 0)
            return false;
    }
    // Entered as the run's user: root here has no right to pass another's 0700.
    if ((p.folder != nullptr && chdir(p.folder) != 0) ||
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return p.filter.len == 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &p.filter) == 0;
}

// The files a run may reach, reached as its user (0: the process's own):
// root here has no right to pass another's 0700.
struct AsUser {
    uid_t user;
    int group = -1, owner = -1;
    explicit AsUser(uid_t u) : user(u)
    {
        if (user != 0) {
            group = setfsgid(user);
            owner = setfsuid(user);
        }
    }
    ~AsUser()
    {
        if (user != 0) {
            setfsuid(static_cast<uid_t>(owner));
            setfsgid(static_cast<gid_t>(group));
        }
    }
    AsUser(const AsUser &) = delete;
    AsUser &operator=(const AsUser &) = delete;
};

// A box's runs share its namespaces, and what one run leaves there goes
// before the next starts: the places it may write are size-bounded tmpfs
// rooms, and a room the run changed is replaced by a new, empty one, which
// goes with everything in it however it set the modes; and every System V
// object of the box's IPC namespace is removed. (POSIX message queues, which
// could not be listed, the filter refuses.) A room the run did not change is
// kept: each unmount waits for a grace period of the kernel's, which
// interrupts every processor of the machine, and most runs write nowhere.
//
// What a run can change of a room, as the room's root and its file system
// show it: an entry takes an inode, whatever it is; a mode, an owner, times,
// attributes or an extended attribute of the root itself show here.
struct Look {
    bool seen = false; // false: it could not be looked at, or it has an extended attribute
    struct stat root {};
    fsblkcnt_t freeBlocks = 0;
    fsfilcnt_t freeInodes = 0;
    int attributes = -1; // FS_IOC_GETFLAGS; -1 where there are none
};

bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// `timesOurs`: the helper gave the run files there and removed them after
// it, the last removal setting the root's change and modification times.
bool unchanged(const Look &now, const Look &fresh, bool timesOurs)
{
    const struct stat &a = now.root, &b = fresh.root;
    return now.seen && fresh.seen && a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
           a.st_mode == b.st_mode && a.st_uid == b.st_uid && a.st_gid == b.st_gid &&
           a.st_nlink == b.st_nlink && a.st_atim == b.st_atim &&
           (timesOurs || (a.st_mtim == b.st_mtim && a.st_ctim == b.st_ctim)) &&
           now.freeBlocks == fresh.freeBlocks && now.freeInodes == fresh.freeInodes &&
           now.attributes == fresh.attributes;
}

struct Room {
    const char *path = nullptr;
    const char *options = nullptr;
    uid_t owner = 0; // looked at as this user, where it is not the process's own (0)
    bool mounted = false;
    Look fresh; // as it was made
};

Look lookAt(const Room &room)
{
    Look l;
    const AsUser owner(room.owner);
    const int fd = open(room.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct statfs fs {};
    l.seen = fd >= 0 && fstat(fd, &l.root) == 0 && fstatfs(fd, &fs) == 0 &&
             flistxattr(fd, nullptr, 0) == 0;
    l.freeBlocks = fs.f_bfree;
    l.freeInodes = fs.f_ffree;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &l.attributes) != 0)
        l.attributes = -1;
    if (fd >= 0)
        close(fd);
    return l;
}

struct Rooms {
    char folderOptions[96] = {}; // the run's user its owner
    Room room[3];                // /tmp, /dev/shm, the working folder

    Rooms(const char *workFolder, uid_t user, std::uint64_t givenBytes)
    {
        const unsigned long long size = folderBytes + givenBytes;
        std::snprintf(folderOptions, sizeof folderOptions, "mode=0700,uid=%u,gid=%u,size=%llu,%s",
                      static_cast<unsigned>(user != 0 ? user : getuid()),
                      static_cast<unsigned>(user != 0 ? user : getgid()), size, folderInodes);
        room[0].path = "/tmp";
        room[0].options = tmpRoom;
        room[1].path = "/dev/shm";
        room[1].options = shmRoom;
        room[2].path = workFolder;
        room[2].options = folderOptions;
        room[2].owner = user;
    }
};

// Listed without the right to read each object (the helper as root lacks
// it for a run's user's), which removing does not need.
void clearIpc()
{
    shm_info shmInfo{};
    int most = shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds *>(&shmInfo));
    shmid_ds shm{};
    for (int i = 0; shmInfo.used_ids > 0 && i <= most; ++i) {
        const int id = shmctl(i, SHM_STAT_ANY, &shm);
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
    }
    seminfo semInfo{};
    most = semctl(0, 0, SEM_INFO, &semInfo);
    semid_ds sem{};
    for (int i = 0; semInfo.semusz > 0 && i <= most; ++i) {
        const int id = semctl(i, 0, SEM_STAT_ANY, &sem);
        if (id >= 0)
            semctl(id, 0, IPC_RMID);
    }
    msginfo msgInfo{};
    most = msgctl(0, MSG_INFO, reinterpret_cast<msqid_ds *>(&msgInfo));
    msqid_ds msg{};
    for (int i = 0; msgInfo.msgpool > 0 && i <= most; ++i) {
        const int id = msgctl(i, MSG_STAT_ANY, &msg);
        if (id >= 0)
            msgctl(id, IPC_RMID, nullptr);
    }
}

// Which rooms the last run changed, as bits (room i: 1 << i), each kept
// one's look brought up to date. `folderTimesOurs`: see unchanged().
unsigned changedRooms(Rooms &rooms, bool folderTimesOurs)
{
    unsigned changed = 0;
    for (unsigned i = 0; i < 3; ++i) {
        Room &room = rooms.room[i];
        const Look now = lookAt(room);
        if (unchanged(now, room.fresh, folderTimesOurs && i == 2))
            room.fresh = now;
        else
            changed |= 1u << i;
    }
    return changed;
}

// New, empty rooms in place of these (bits as changedRooms() gives them):
// 0, or why one could not be mounted.
int replaceRooms(Rooms &rooms, unsigned which)
{
    int error = 0;
    for (unsigned i = 0; i < 3; ++i) {
        Room &room = rooms.room[i];
        if ((which >> i & 1) == 0)
            continue;
        if (room.mounted)
            umount2(room.path, MNT_DETACH);
        room.mounted = mount("tmpfs", room.path, "tmpfs", MS_NOSUID | MS_NODEV, room.options) == 0;
        if (!room.mounted && error == 0)
            error = errno;
    }
    return error;
}

// The helper's own: the filter and the way into a run, made once.
struct Helper {
    std::vector<sock_filter> program;
    Prison prison;
    int nextPid = -1; // the runs' pid namespace's last pid, to set; -1: not set
    Rooms rooms;
    int roomsAbove = -1; // to the process that makes the rooms; -1: this one does
    int roomsError = 0;  // why there are no rooms for the next run; 0: there are
    std::uint64_t signals = signalsToReset();

    Helper(long processes, uid_t user, const char *folder, std::uint64_t givenBytes)
        : program(buildFilter()), rooms(folder, user, givenBytes)
    {
        prison.user = user;
        prison.folder = folder;
        prison.processes = processes;
        prison.filter.len = static_cast<unsigned short>(program.size());
        prison.filter.filter = program.data();
    }

    // The filter on the helper itself, so that each run inherits it rather
    // than loading its own: the kernel compiles a filter where it is loaded,
    // and that is most of what a loaded filter costs a run. Only where the
    // helper needs none of the calls it refuses, the mounts made above it.
    void filterItself()
    {
        if (prison.filter.len > 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prison.filter) == 0)
            prison.filter.len = 0;
    }

    // The rooms for the next run, looked at here and replaced where the
    // last run changed them, by the process above where there is one.
    // `folderTimesOurs`: see unchanged().
    void readyRooms(bool folderTimesOurs)
    {
        const unsigned changed = changedRooms(rooms, folderTimesOurs);
        clearIpc();
        roomsError = 0;
        if (changed == 0)
            return;
        const char ask = static_cast<char>(changed);
        if (roomsAbove < 0)
            roomsError = replaceRooms(rooms, changed);
        else if (write(roomsAbove, &ask, 1) != 1 ||
                 read(roomsAbove, &roomsError, sizeof roomsError) != sizeof roomsError)
            roomsError = EPIPE;
        // Where a room could not be made, the next look finds it changed and
        // tries again; until then no run starts.
        for (unsigned i = 0; i < 3; ++i)
            if ((changed >> i & 1) != 0)
                rooms.room[i].fresh = roomsError == 0 ? lookAt(rooms.room[i]) : Look();
    }
};

// A request names the limits and the command, its descriptors come along;
// a reply says how it ended. Each is one message on a socket of packets.
struct Request {
    Limits limits;
    std::vector<std::string> keep;  // Run::keep: names, none with a '/'
    std::vector<std::string> given; // Run::given's names, their bytes as descriptors
    std::vector<std::string> command;
};

// The three streams, then each given file's copy.
const int mostDescriptors = 6;

struct Reply {
    int status = 0, startError = 0, timedOut = 0;
    int pastMemory = 0;            // stopped past Limits::treeBytes
    long long cpu = 0, wall = 0;   // microseconds
    std::vector<std::string> kept; // of Request::keep, each at most keptBytes
};

// The limits, the names to keep and those given, each list joined by '/',
// then the command's words, each after a NUL.
std::string encode(const Request &q)
{
    std::string s = spelled(q.limits);
    for (const std::vector<std::string> *names : {&q.keep, &q.given}) {
        s += '\0';
        for (std::size_t i = 0; i < names->size(); ++i)
            s += (i > 0 ? "/" : "") + (*names)[i];
    }
    for (const std::string &w : q.command)
        s += '\0' + w;
    return s;
}

std::vector<std::string> namesIn(const std::string &joined)
{
    std::vector<std::string> names;
    for (std::size_t at = 0; !joined.empty();) {
        const std::size_t next = joined.find('/', at);
        names.push_back(joined.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    return names;
}

bool decode(const std::string &s, Request &q)
{
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t next = s.find('\0', at);
        fields.push_back(s.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    if (fields.size() < 4 || !readSpelled(fields[0], q.limits))
        return false;
    q.keep = namesIn(fields[1]);
    q.given = namesIn(fields[2]);
    q.command.assign(fields.begin() + 3, fields.end());
    const auto plain = [](const std::string &name) {
        return !name.empty() && name != "." && name != "..";
    };
    return q.given.size() <= mostDescriptors - 3 &&
           std::all_of(q.given.begin(), q.given.end(), plain);
}

// The numbers and each kept file's size on one line, then the files' bytes.
std::string encode(const Reply &r)
{
    std::string s = std::to_string(r.status) + " " + std::to_string(r.startError) + " " +
                    std::to_string(r.cpu) + " " + std::to_string(r.timedOut) + " " +
                    std::to_string(r.wall) + " " + std::to_string(r.pastMemory) + " " +
                    std::to_string(r.kept.size());
    for (const std::string &k : r.kept)
        s += " " + std::to_string(k.size());
    s += '\n';
    for (const std::string &k : r.kept)
        s += k;
    return s;
}

bool decode(const std::string &s, Reply &r)
{
    const std::size_t end = s.find('\n');
    std::istringstream head(s.substr(0, end));
    std::size_t count = 0;
    if (!(head >> r.status >> r.startError >> r.cpu >> r.timedOut >> r.wall >> r.pastMemory >>
          count) ||
        count > 16)
        return false;
    std::size_t at = end == std::string::npos ? s.size() : end + 1;
    r.kept.clear();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t size = 0;
        if (!(head >> size) || size > keptBytes || size > s.size() - at)
            return false;
        r.kept.push_back(s.substr(at, size));
        at += size;
    }
    return true;
}

// In the sandbox, after a run: a file it left in its working folder, as
// the grader keeps it. Not through a link, not a pipe that never ends; read
// as the run's user (0: the helper's own), as root here may not pass its 0700.
std::string leftBehind(const char *folder, const std::string &name, uid_t user)
{
    std::string text;
    if (folder == nullptr || name.empty() || name.find('/') != std::string::npos)
        return text;
    const AsUser owner(user);
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = dir < 0 ? -1
                           : openat(dir, name.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (dir >= 0)
        close(dir);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(keptBytes);
        std::size_t have = 0;
        ssize_t got = 0;
        while (have < text.size() && ((got = read(fd, &text[have], text.size() - have)) > 0 ||
                                      (got < 0 && errno == EINTR)))
            have += got > 0 ? static_cast<std::size_t>(got) : 0;
        text.resize(have);
    }
    if (fd >= 0)
        close(fd);
    return text;
}

bool sendWith(int sock, const std::string &text, const int *fds, int count)
{
    iovec io{const_cast<char *>(text.data()), text.size()};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(mostDescriptors * sizeof(int))] = {};
    if (count > 0) {
        m.msg_control = control;
        m.msg_controllen = CMSG_SPACE(static_cast<unsigned>(count) * sizeof(int));
        cmsghdr *c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(static_cast<unsigned>(count) * sizeof(int));
        std::memcpy(CMSG_DATA(c), fds, static_cast<std::size_t>(count) * sizeof(int));
    }
    return sendmsg(sock, &m, MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// One message, with up to mostDescriptors descriptors; false at the end.
bool receive(int sock, std::string &text, int *fds, int &count)
{
    std::vector<char> buffer(std::size_t{1} << 16);
    iovec io{buffer.data(), buffer.size()};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(mostDescriptors * sizeof(int))] = {};
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = recvmsg(sock, &m, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (got <= 0)
        return false;
    text.assign(buffer.data(), static_cast<std::size_t>(got));
    count = 0;
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            count = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            std::memcpy(fds, CMSG_DATA(c), static_cast<std::size_t>(count) * sizeof(int));
        }
    return true;
}

// The next run's pid drawn at random, so that it tells the run nothing of
// how many ran before it in the box. A pid below 300 is never drawn (the
// kernel's own start for pids after a wrap).
void drawPid(const Helper &helper)
{
    unsigned int r = 0;
    if (helper.nextPid < 0 || getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
        return;
    const std::string last = std::to_string(300 + r % 30000);
    // A failed write leaves the pids counting up, the box's runs otherwise
    // as closed as before.
    ssize_t ignored = pwrite(helper.nextPid, last.data(), last.size(), 0);
    (void)ignored;
}

// The grader's own clock over a sandboxed run: twice the limit (timeLeft)
// and this much more.
const int graceMs = 1000;

// How long a run may go on, `elapsed` seconds after its start, under a
// limit of `seconds`. Past the limit, a run that was on the processor for at
// least half the time (a loop on a busy machine) goes on until its own
// processor time reaches the limit, within twice the limit: then its
// time-out is its own, and is kept. It is a time-out all the same; a run
// that slept or waited ends at the limit.
double timeLeft(pid_t child, double seconds, double elapsed)
{
    const double left = seconds - elapsed;
    if (left > 0)
        return left;
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(child, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return 0;
    const double cpu = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    if (cpu >= seconds * ownTimeShare || cpu < elapsed / 2)
        return 0;
    return std::min(seconds - cpu, 2 * seconds - elapsed);
}

// How often a run's memory is looked at where its tree has a bound: a
// program that touches pages as fast as the machine gives them passes the
// bound by at most what it touches in this time.
constexpr double memoryLook = 0.01;

// The resident memory of every process in the sandbox but the helper and
// what is above it: a run's whole tree, however it forked or detached.
std::uint64_t treeResident()
{
    std::uint64_t pages = 0;
    DIR *proc = opendir("/proc");
    if (proc == nullptr)
        return 0;
    const pid_t self = getpid(), parent = getppid();
    while (const dirent *e = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 1 || *end != '\0' || pid == self || pid == parent)
            continue;
        const std::string statm = std::string("/proc/") + e->d_name + "/statm";
        const int fd = open(statm.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[128];
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        if (got <= 0)
            continue;
        text[got] = '\0';
        unsigned long long size = 0, resident = 0;
        if (std::sscanf(text, "%llu %llu", &size, &resident) == 2)
            pages += resident;
    }
    closedir(proc);
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// The files a run is given, written into its working folder as its user
// from the grader's copies (fds); 0, or why they could not be.
int giveFiles(const Request &q, const int *fds, const Helper &helper)
{
    if (q.given.size() > mostDescriptors - 3)
        return EINVAL;
    const AsUser owner(helper.prison.user);
    const int dir = open(helper.prison.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = dir < 0 ? errno : 0;
    for (std::size_t i = 0; error == 0 && i < q.given.size(); ++i) {
        const int fd = openat(dir, q.given[i].c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        struct stat st {};
        // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): one descriptor came for each name
        if (fd < 0 || fstat(fds[i], &st) != 0) {
            error = errno != 0 ? errno : EIO;
        } else {
            off_t at = 0;
            while (error == 0 && at < st.st_size)
                if (sendfile(fd, fds[i], &at, static_cast<std::size_t>(st.st_size - at)) <= 0)
                    error = errno != 0 ? errno : EIO;
        }
        if (fd >= 0)
            close(fd);
    }
    if (dir >= 0)
        close(dir);
    return error;
}

// After the run: its given files removed; whether each was there to remove.
bool takeBackFiles(const Request &q, const Helper &helper)
{
    const AsUser owner(helper.prison.user);
    const int dir = open(helper.prison.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool all = dir >= 0;
    for (const std::string &name : q.given)
        all = dir >= 0 && unlinkat(dir, name.c_str(), 0) == 0 && all;
    if (dir >= 0)
        close(dir);
    return all;
}

// In the sandbox: one command run to its end with these streams (fds: in,
// out, err, then the given files' copies), and everything it started ended
// and reaped. `givenBack`: its given files, which there were, taken back.
Reply serve(const Request &q, const int *fds, const Helper &helper, bool &givenBack)
{
    const int in = fds[0], out = fds[1], err = fds[2];
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    std::vector<std::string> words = q.command;
    const std::vector<char *> argv = argvOf(words);
    const Limits &limits = q.limits;
    Reply r;
    if (helper.prison.folder != nullptr && helper.roomsError != 0) {
        r.startError = helper.roomsError;
        return r;
    }
    if (!q.given.empty()) {
        r.startError = helper.prison.folder != nullptr ? giveFiles(q, fds + 3, helper) : EINVAL;
        if (r.startError != 0)
            return r;
    }
    volatile int failed = 0;
    drawPid(helper);
    Child c = childOf(limits, in, out, err, argv, &failed);
    c.prepare = enterPrison;
    c.prepareWith = &helper.prison;
    c.ownSession = false; // bwrap's
    c.reset = &helper.signals;
    const Clock::time_point begun = Clock::now();
    const pid_t child = startChild(c);
    r.startError = child < 0 ? errno : failed;
    if (child > 0) {
        const int pidfd = openPidfd(child);
        pollfd p{pidfd, POLLIN, 0};
        if (pidfd >= 0) {
            // In slices, to end a run whose output or memory passed its cap.
            for (int events = 0; events <= 0;) {
                double slice = q.limits.outputBytes > 0 ? outputLook : 3600;
                if (q.limits.treeBytes > 0)
                    slice = std::min(slice, memoryLook);
                if (q.limits.seconds > 0) {
                    const double left = timeLeft(child, q.limits.seconds, secondsSince(begun));
                    if (left <= 0) {
                        r.timedOut = 1;
                        break;
                    }
                    slice = std::min(slice, left);
                }
                events = poll(&p, 1, static_cast<int>(std::ceil(slice * 1000)));
                if (events == 0 && q.limits.outputBytes > 0 && fileSize(out) > q.limits.outputBytes)
                    break;
                if (events == 0 && q.limits.treeBytes > 0 && treeResident() > q.limits.treeBytes) {
                    r.pastMemory = 1;
                    break;
                }
            }
            close(pidfd);
        } else { // no pidfd: looked at every few milliseconds
            siginfo_t info{};
            while (r.timedOut == 0 && !(waitid(P_PID, static_cast<id_t>(child), &info,
                                               WEXITED | WNOHANG | WNOWAIT) == 0 &&
                                        info.si_pid == child)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                r.timedOut = q.limits.seconds > 0 && secondsSince(begun) > q.limits.seconds ? 1 : 0;
            }
        }
        kill(child, SIGKILL); // timed out, past its cap, or already ended
        while (waitpid(child, &r.status, 0) < 0 && errno == EINTR) {
        }
    }
    // Everything else in the sandbox, however it detached, is this process's
    // to end and to reap; with it go the run's namespaces and their mounts.
    kill(-1, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    r.cpu = micros(after) - micros(before);
    r.wall = static_cast<long long>(secondsSince(begun) * 1e6);
    for (const std::string &name : q.keep)
        r.kept.push_back(leftBehind(helper.prison.folder, name, helper.prison.user));
    givenBack = !q.given.empty() && takeBackFiles(q, helper);
    return r;
}

// A plain user's runs are the helper's user: not dumpable, the helper's
// /proc (its root, its working folder, its descriptors, its memory) is
// closed to them, as another user's is.
void closeToRuns()
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// The helper's arguments: what it is, the process limit and the user.
uid_t userWord(const char *text)
{
    return static_cast<uid_t>(std::strtoul(text, nullptr, 10));
}

// How either form of the helper starts: nothing of the grader's open but
// the channel, which no run inherits, a run's orphans its own to reap, and
// no keyring of the teacher's.
void startHelper()
{
    closeToRuns();
    syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr);
    fcntl(channelFd, F_SETFD, FD_CLOEXEC);
#ifdef PR_SET_CHILD_SUBREAPER
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

int serveOne(int argc, char **argv)
{
    // --sandboxed-run PROCESSES USER -- COMMAND...; the report on descriptor 3.
    if (argc < 6 || std::strcmp(argv[4], "--") != 0)
        return 127;
    startHelper();
    const Helper helper(std::atol(argv[2]), userWord(argv[3]), nullptr, 0);
    Request q;
    q.command.assign(argv + 5, argv + argc);
    const int streams[mostDescriptors] = {0, 1, 2, -1, -1, -1};
    bool givenBack = false;
    const Reply r = serve(q, streams, helper, givenBack);
    const std::string text = encode(r) + "\n";
    ssize_t ignored = write(channelFd, text.data(), text.size());
    (void)ignored;
    return 0;
}

// A /proc that shows a run no process it may not trace: not the helper,
// whose counters (its context switches) would tell a run its place among the
// box's runs. Where the runs are a user of their own (`runsAreOthers`), the
// helper's group still sees them, to sum their memory; they are in no group
// of the helper's. Where the kernel will not mount one (no pid namespace of
// the box's own), the box's /proc stays.
void mountOwnProc(bool runsAreOthers)
{
    const unsigned long flags = MS_NOSUID | MS_NODEV | MS_NOEXEC;
    const std::string seen =
        runsAreOthers ? ",gid=" + std::to_string(static_cast<unsigned long>(getgid())) : "";
    if (mount("proc", "/proc", "proc", flags, ("hidepid=invisible" + seen).c_str()) != 0)
        mount("proc", "/proc", "proc", flags, ("hidepid=2" + seen).c_str());
}

// The box's runs in a pid namespace below bwrap's, with a /proc of its own,
// whose first process serves them: as a plain user bwrap's pid namespace
// belongs to a user namespace above the helper's, in which the helper may not
// set the next pid (drawPid). Returns as fork(): the pid of the process that
// serves, to the one that waits for it; 0 to the one that serves; -1 where
// there is no such namespace, and this process serves with pids counting up.
pid_t enterRunsNamespace(bool runsAreOthers)
{
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        mountOwnProc(runsAreOthers);
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) // a run of this process's would be the namespace's first
        _exit(127);
    if (pid > 0)
        return pid;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        mountOwnProc(runsAreOthers);
    return 0;
}

// Above the runs' pid namespace, where no run can reach it, in their mount
// and IPC namespaces: the rooms for each run, as the helper below asks.
void serveRooms(int sock, pid_t inner, Rooms &rooms)
{
    char ask = 0;
    while (read(sock, &ask, 1) == 1) {
        const int error = replaceRooms(rooms, static_cast<unsigned char>(ask));
        if (write(sock, &error, sizeof error) != sizeof error)
            break;
    }
    close(sock);
    while (waitpid(inner, nullptr, 0) < 0 && errno == EINTR) {
    }
}

int serveBox(int argc, char **argv)
{
    // --sandboxed-box PROCESSES USER FOLDER GIVEN_BYTES; requests on descriptor 3.
    if (argc < 6)
        return 127;
    const std::uint64_t givenBytes = std::strtoull(argv[5], nullptr, 10);
    startHelper();
    int pair[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return 127;
    const pid_t inner = enterRunsNamespace(userWord(argv[3]) != 0);
    if (inner > 0) {
        close(channelFd);
        close(pair[1]);
        Rooms rooms(argv[4], userWord(argv[3]), givenBytes);
        serveRooms(pair[0], inner, rooms);
        return 0;
    }
    close(pair[0]);
    Helper helper(std::atol(argv[2]), userWord(argv[3]), argv[4], givenBytes);
    if (inner == 0) {
        helper.nextPid = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        helper.roomsAbove = pair[1];
        helper.filterItself();
    } else {
        close(pair[1]);
    }
    helper.readyRooms(false);
    std::string text;
    int fds[mostDescriptors];
    std::fill(std::begin(fds), std::end(fds), -1);
    int count = 0;
    while (receive(channelFd, text, fds, count)) {
        Request q;
        Reply r;
        r.startError = EINVAL;
        const bool ran = decode(text, q) && count == 3 + static_cast<int>(q.given.size());
        bool givenBack = false;
        if (ran)
            r = serve(q, fds, helper, givenBack);
        for (int i = 0; i < count; ++i)
            close(fds[i]);
        if (!sendWith(channelFd, encode(r), nullptr, 0))
            break;
        // After the answer, while the grader reads the output.
        if (ran)
            helper.readyRooms(givenBack);
    }
    return 0;
}

// How a sandboxed command ended, from the helper's reply.
Outcome outcomeOf(const Reply &reply, const Run &r, const Streams &s)
{
    Outcome o;
    o.seconds = static_cast<double>(reply.wall) / 1e6;
    if (r.readBack)
        o.output = readBack(s.out, r.limits);
    if (reply.startError != 0) {
        o.detail = r.command[0] + ": " + std::strerror(reply.startError);
        return o;
    }
    classify(o, reply.status, static_cast<double>(reply.cpu) / 1e6, reply.timedOut != 0, false,
             fileSize(s.out), r.limits);
    if (reply.pastMemory != 0 && o.kind != Outcome::OutputLimit) {
        o.kind = Outcome::Killed;
        o.code = SIGKILL;
        o.pastMemory = true;
        o.detail = "a folyamatai együtt több mint " + std::to_string(r.limits.treeBytes >> 20) +
                   " MiB memóriát foglaltak, ezért leállítottam";
    }
    return o;
}

} // namespace

int runInsideSandbox(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--sandboxed-box") == 0)
        return serveBox(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--sandboxed-run") == 0)
        return serveOne(argc, argv);
    return -1;
}

namespace sandbox {

Outcome runAlone(const Run &r)
{
    Outcome o;
    Streams s;
    if (!openStreams(r, true, s, o.detail))
        return o;
    int reportRead = -1, reportWrite = -1;
    {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            o.detail = std::string("nem indítható: ") + std::strerror(errno);
            return o;
        }
        reportRead = p[0];
        reportWrite = p[1];
    }
    User user;
    takeUser(user);
    if (user.failed) {
        close(reportRead);
        close(reportWrite);
        o.detail = std::string("nincs szabad homokozó-felhasználó (") + lockFolder + ")";
        return o;
    }
    if (user.uid != 0 && !r.folder.empty() && chown(r.folder.c_str(), user.uid, user.uid) != 0) {
        close(reportRead);
        close(reportWrite);
        o.detail = std::string("a munkamappa nem adható át: ") + std::strerror(errno);
        return o;
    }
    std::vector<std::string> helperWords = {"--sandboxed-run", std::to_string(r.limits.processes),
                                            std::to_string(user.uid), "--"};
    helperWords.insert(helperWords.end(), r.command.begin(), r.command.end());
    Copies copies;
    std::vector<std::string> words = sandboxWords(r.folder, r.visible, false, helperWords, copies);
    const std::vector<char *> argv = argvOf(words);
    volatile int startError = 0;
    Child c = childOf(r.limits, s.in, s.out, s.err, argv, &startError);
    c.channel = reportWrite;
    copies.keepIn(c);
    const Clock::time_point begun = Clock::now();
    Waited w;
    // The helper keeps the limit (timeLeft); this clock is for a helper that
    // does not answer.
    Run waited = r;
    if (r.limits.seconds > 0)
        waited.limits.seconds = 2 * r.limits.seconds + graceMs / 1000.0;
    if (!runChild(c, waited, s, begun, w, reportWrite)) {
        o.detail = std::string("nem indítható: ") + std::strerror(errno);
        close(reportRead);
        return o;
    }
    char text[128] = {};
    const ssize_t got = read(reportRead, text, sizeof text - 1);
    close(reportRead);
    Reply reply;
    if (startError != 0) {
        o.detail = words[0] + ": " + std::strerror(startError);
    } else if (got > 0 && decode(text, reply)) {
        o = outcomeOf(reply, r, s);
        if (w.timedOut)
            o.kind = Outcome::TimedOut;
    } else if (w.timedOut || w.overflow) {
        classify(o, w.status, 0, w.timedOut, w.overflow, 0, r.limits);
    } else {
        o.graderFault = true;
        o.detail = "a homokozó nem indult el (bwrap " +
                   std::string(WIFEXITED(w.status)
                                   ? "kilépési kód " + std::to_string(WEXITSTATUS(w.status))
                                   : "jelzés") +
                   ")";
    }
    o.log = w.log;
    o.seconds = secondsSince(begun);
    return o;
}

std::string probe()
{
#ifndef FELADAT_HAS_SECCOMP
    return "a feladat-check a rendszerhívás-szűrő (libseccomp) nélkül készült; fordítsd újra "
           "vele (Debianon: apt-get install libseccomp-dev)";
#else
    if (ownPath().empty())
        return "a saját programfájlja nem található (/proc/self/exe)";
    Run r;
    r.command = {"true"};
    r.input = nullDevice;
    r.logBytes = 4096;
    r.limits.seconds = 10;
    const Outcome o = runAlone(r);
    if (o.kind == Outcome::Exited && o.code == 0)
        return "";
    if (o.kind == Outcome::NotStarted && o.detail.rfind("bwrap:", 0) == 0)
        return "nincs bubblewrap (bwrap; Debianon: apt-get install bubblewrap)";
    std::string said = o.log.substr(0, o.log.find('\n'));
    return "a bubblewrap itt nem működik (" + (said.empty() ? describe(o) : said) +
           "); lehet, hogy a felhasználói névterek ki vannak kapcsolva";
#endif
}

} // namespace sandbox

// --- A box: one sandbox for many runs ---------------------------------------

struct Box::Inside {
    std::string folder;
    std::vector<std::string> visible;
    int processes = 0;
    std::uint64_t givenBytes = 0;
    pid_t pid = -1;
    int sock = -1;
    User user;
    std::string failed; // why it cannot be made here; empty: it can
};

namespace {

void endBox(Box::Inside &in)
{
    if (in.sock >= 0)
        close(in.sock); // the helper ends when its socket does
    in.sock = -1;
    if (in.pid > 0) {
        kill(-in.pid, SIGKILL);
        while (waitpid(in.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        leave(in.pid);
    }
    in.pid = -1;
}

// Empty when the box started; otherwise why not, in Hungarian.
std::string startBox(Box::Inside &in)
{
    if (in.user.uid == 0 && geteuid() == 0) {
        takeUser(in.user);
        if (in.user.failed)
            return std::string("nincs szabad homokozó-felhasználó (") + lockFolder + ")";
        if (chown(in.folder.c_str(), in.user.uid, in.user.uid) != 0)
            return std::string("a munkamappa nem adható át: ") + std::strerror(errno);
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return std::string("nem nyitható csatorna: ") + std::strerror(errno);
    const int null = open(nullDevice, O_RDWR | O_CLOEXEC);
    Copies copies;
    std::vector<std::string> words =
        sandboxWords(in.folder, in.visible, true,
                     {"--sandboxed-box", std::to_string(in.processes), std::to_string(in.user.uid),
                      boxFolder, std::to_string(in.givenBytes)},
                     copies);
    const std::vector<char *> argv = argvOf(words);
    volatile int startError = 0;
    const Limits none;
    Child c = childOf(none, null, null, null, argv, &startError);
    c.channel = pair[1];
    copies.keepIn(c);
    const pid_t pid = startChild(c);
    const int error = pid < 0 ? errno : startError;
    close(pair[1]);
    if (null >= 0)
        close(null);
    if (pid < 0 || startError != 0) {
        close(pair[0]);
        return std::string("a bwrap nem indítható: ") + std::strerror(error);
    }
    enter(pid);
    in.pid = pid;
    in.sock = pair[0];
    return "";
}

} // namespace

Box::Box(const std::string &folder, const std::vector<std::string> &visible, int processes,
         std::uint64_t givenBytes)
    : inside(nullptr)
{
    if (!sandboxProblem().empty())
        return;
    inside = new Inside;
    inside->folder = folder;
    inside->visible = visible;
    inside->processes = processes;
    inside->givenBytes = givenBytes;
}

Box::~Box()
{
    if (inside == nullptr)
        return;
    endBox(*inside);
    delete inside;
}

bool Box::takes(const Run &r) const
{
    return inside != nullptr && r.sandboxed && !r.output.empty() && r.folder == inside->folder;
}

Outcome Box::run(const Run &r)
{
    if (!takes(r))
        return check::run(r);
    Outcome o;
    if (inside->pid < 0 && inside->failed.empty())
        inside->failed = startBox(*inside);
    if (!inside->failed.empty()) {
        o.graderFault = true;
        o.detail = "a homokozó nem indult el: " + inside->failed;
        return o;
    }
    // Each given file as a copy in memory, which the helper writes into the
    // run's room; the one its standard input names, sealed, is that too.
    Copies given;
    Run opened = r;
    Request q;
    int input = -1;
    for (const auto &[name, bytes] : r.given) {
        std::error_code ec;
        const bool isInput = std::filesystem::absolute(r.input, ec) ==
                             std::filesystem::absolute(inside->folder, ec) / name;
        const int fd = memoryCopy(bytes, isInput);
        if (fd < 0) {
            o.detail = std::string("a fájljai nem írhatók: ") + std::strerror(errno);
            return o;
        }
        given.fds.push_back(fd);
        q.given.push_back(name);
        if (isInput) {
            input = fcntl(fd, F_DUPFD_CLOEXEC, 0);
            opened.input = nullDevice;
        }
    }
    Streams s;
    const bool streams = openStreams(opened, true, s, o.detail);
    if (input >= 0) {
        if (s.in >= 0)
            close(s.in);
        s.in = input;
    }
    if (!streams)
        return o;
    q.limits = r.limits;
    q.keep = r.keep;
    q.command = r.command;
    // A path in the command, or a file in a folder of them, as the box shows it.
    const auto within = [](const std::string &word, const std::string &path) {
        return word == path ||
               (word.size() > path.size() && word.compare(0, path.size(), path) == 0 &&
                word[path.size()] == '/');
    };
    for (std::string &word : q.command) {
        if (within(word, inside->folder)) {
            word = boxFolder + word.substr(inside->folder.size());
            continue;
        }
        for (std::size_t i = 0; i < inside->visible.size(); ++i)
            if (within(word, inside->visible[i])) {
                word = boxPath(i, inside->visible[i]) + word.substr(inside->visible[i].size());
                break;
            }
    }
    std::vector<int> fds = {s.in, s.out, s.err};
    fds.insert(fds.end(), given.fds.begin(), given.fds.end());
    const Clock::time_point begun = Clock::now();
    std::string text;
    int count = 0, none[mostDescriptors];
    bool answered = sendWith(inside->sock, encode(q), fds.data(), static_cast<int>(fds.size()));
    int ready = 0;
    if (answered) {
        pollfd p{inside->sock, POLLIN, 0};
        const int wait =
            r.limits.seconds > 0 ? static_cast<int>(2 * r.limits.seconds * 1000) + graceMs : -1;
        while ((ready = poll(&p, 1, wait)) < 0 && errno == EINTR) {
        }
        answered = ready > 0 && receive(inside->sock, text, none, count);
    }
    Reply reply;
    if (answered && decode(text, reply)) {
        o = outcomeOf(reply, r, s);
        o.kept = reply.kept;
        return o;
    }
    // The box did not answer in time (a run may stop its helper) or is gone
    // (a run may end it): the run is a time-out or a fault of its own, and
    // the next run gets a new box.
    endBox(*inside);
    o.seconds = secondsSince(begun);
    if (ready == 0 && r.limits.seconds > 0) {
        o.kind = Outcome::TimedOut;
    } else {
        o.kind = Outcome::Killed;
        o.code = SIGKILL;
        o.detail = signalName(SIGKILL);
    }
    return o;
}

} // namespace check

#elif !defined(_WIN32) // another POSIX system: no sandbox, every run is a run of its own
// (Windows has its own in platform_windows.cpp; a plain `c++ check/*.cpp`
// gets this file too.)

#include "process_posix.h"

namespace check {

namespace sandbox {

std::string probe()
{
    return "ezen a rendszeren nincs homokozó (bubblewrap csak Linuxon van)";
}

Outcome runAlone(const Run &r)
{
    Outcome o;
    o.detail = "nincs homokozó";
    (void)r;
    return o;
}

} // namespace sandbox

} // namespace check

#endif
