/* output_file.cc: temporaries beside their targets, renamed at the end, and
 * the checks of flushing and closing an output stream.
 *
 * The unfinished temporaries sit in a fixed table of path buffers so that
 * removing them needs neither allocation nor locks: a fatal-signal handler
 * may call remove_unfinished_outputs. A program has a handful of outputs
 * at most; when the table is full the target is written directly (only the
 * checks remain).
 */
#include "vorl/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vorl/misc.h"

namespace {

const int max_pending = 16;
const size_t max_path = 4096;

struct pending_slot {
    volatile sig_atomic_t used;
    pid_t owner;       /* a forked child's exit leaves its parent's alone */
    char path[max_path];
};
pending_slot pending[max_pending];
bool exit_hook_set = false;

pending_slot *find_pending(const char *path)
{
    for (int i = 0; i < max_pending; i++)
        if (pending[i].used && strcmp(pending[i].path, path) == 0)
            return &pending[i];
    return nullptr;
}

extern "C" void remove_at_exit()
{
    remove_unfinished_outputs();
}

/* The mode a newly created file would get: mkstemp makes 0600. */
mode_t default_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

char *begin_output_file(const char *target)
{
    /* Replace what a link points to, not the link. */
    char resolved[PATH_MAX];
    const char *dest = target;
    struct stat st;
    if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode) &&
        realpath(target, resolved) != nullptr)
        dest = resolved;
    if (stat(dest, &st) == 0 && !S_ISREG(st.st_mode))
        return const_string(target);

    int slot = -1;
    for (int i = 0; i < max_pending && slot < 0; i++)
        if (!pending[i].used) slot = i;
    size_t len = strlen(dest);
    if (slot < 0 || len + 8 >= max_path) return const_string(target);

    pending_slot &s = pending[slot];
    memcpy(s.path, dest, len);
    memcpy(s.path + len, ".XXXXXX", 8);
    int fd = mkstemp(s.path);
    if (fd < 0) return const_string(target);
    if (fchmod(fd, default_file_mode()) != 0) { /* keeps 0600; still usable */ }
    close(fd);
    if (!exit_hook_set) {
        atexit(remove_at_exit);
        exit_hook_set = true;
    }
    s.owner = getpid();
    s.used = 1;
    return const_string(s.path);
}

int finish_output_file(const char *written)
{
    pending_slot *s = find_pending(written);
    if (s == nullptr) return 0;
    /* The temporary's name is its destination's (the file a link named,
     * when the target was one) with a suffix of 7. */
    std::string dest(written, strlen(written) - 7);
    int failure = rename(written, dest.c_str()) == 0 ? 0 : errno;
    if (failure != 0) unlink(written);
    s->used = 0;
    return failure;
}

void abandon_output_file(const char *written)
{
    if (pending_slot *s = find_pending(written)) {
        unlink(written);
        s->used = 0;
    }
}

void remove_unfinished_outputs()
{
    pid_t self = getpid();
    for (int i = 0; i < max_pending; i++)
        if (pending[i].used && pending[i].owner == self) {
            unlink(pending[i].path);
            pending[i].used = 0;
        }
}

int output_failure(FILE *fp)
{
    int earlier = errno;
    errno = 0;
    if (fflush(fp) != 0) return errno != 0 ? errno : EIO;
    if (ferror(fp)) return earlier != 0 ? earlier : EIO;
    return 0;
}

int close_output(FILE *fp)
{
    int failure = output_failure(fp);
    errno = 0;
    if (fclose(fp) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
    return failure;
}

void check_output(FILE *fp, const char *name)
{
    int failure = output_failure(fp);
    if (failure != 0)
        error_line(1, nullptr, "Unable to write to %s - %s", name,
                   strerror(failure));
}
