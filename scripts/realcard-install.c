/* The file work of realcard-setup.sh, done on open descriptors so that no path can be swapped
 * under it. The recipe compiles it as root into a folder of its own and runs it:
 *
 *   realcard-install install [--check] [--old-rule DIR/NAME] GROUP DEST SOURCE...
 *   realcard-install remove [--old-rule DIR/NAME] DEST PROGRAM...
 *
 * install copies each SOURCE (a regular file, never a link) to DEST/<its name>: a new file
 * made with O_EXCL under a temporary name in DEST, root:GROUP 0750, given cap_sys_rawio=ep on
 * its descriptor once the owner and mode are set, then renamed over the name. The file it
 * replaces loses its capability (another link to it must not keep one). DEST and every folder
 * above it must belong to root and be writable by root alone (a folder above may be sticky,
 * as /tmp is); missing folders are made 0755. With --check it checks everything and changes
 * nothing.
 *
 * remove takes the capability off DEST/<name of each PROGRAM> and removes it; where PROGRAM
 * is a file elsewhere (an earlier set-up changed programs in place) it takes the capability
 * off that file and leaves its owner and mode as they are. No link is followed, no file made
 * more readable.
 *
 * --old-rule removes the /dev/port udev rule of earlier versions when it is there, from a
 * folder that passes the same check.
 *
 * Exit status: 0 done, 1 refused or failed (with a message on stderr), 2 usage. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/capability.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#define ME "realcard-setup.sh"

static void say(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fputs(ME ": ", stderr);
  vfprintf(stderr, fmt, ap);
  fputc('\n', stderr);
  va_end(ap);
}

static const char *user_name(uid_t uid) {
  static char buf[32];
  struct passwd *pw = getpwuid(uid);
  if (pw) return pw->pw_name;
  snprintf(buf, sizeof buf, "uid %u", (unsigned)uid);
  return buf;
}

static const char *group_name(gid_t gid) {
  static char buf[32];
  struct group *gr = getgrgid(gid);
  if (gr) return gr->gr_name;
  snprintf(buf, sizeof buf, "gid %u", (unsigned)gid);
  return buf;
}

/* Whether nobody but root can change the folder `shown` (fstat'ed in `st`): owned by root,
 * written by root alone. A folder above the last may be sticky and writable by all (like
 * /tmp): there an entry can be renamed or removed only by its owner, and the next folder
 * down is root's. */
static int root_only(const char *shown, const struct stat *st, int last) {
  if (!S_ISDIR(st->st_mode)) {
    say("refused: %s is not a folder", shown);
    return 0;
  }
  if (st->st_uid != 0) {
    say("refused: %s belongs to %s, not root, who could move or replace what is in it; "
        "the copies must go in a folder that only root can change, like every folder above it",
        shown, user_name(st->st_uid));
    return 0;
  }
  if ((st->st_mode & (S_IWGRP | S_IWOTH)) && (last || !(st->st_mode & S_ISVTX))) {
    if (st->st_mode & S_IWOTH)
      say("refused: every user may write to %s, so anyone could replace what is in it; "
          "the copies must go in a folder that only root can change", shown);
    else
      say("refused: the group %s may write to %s, so its members could replace what is in it; "
          "the copies must go in a folder that only root can change", group_name(st->st_gid), shown);
    return 0;
  }
  return 1;
}

/* Opens the absolute folder `path` one name at a time from /, never following a link, each
 * folder checked with root_only. Missing folders are made (0755) when `create`, else the
 * answer is -2. -1 after a message. */
static int open_root_only_dir(const char *path, int create) {
  if (path[0] != '/') {
    say("%s is not an absolute path", path);
    return -1;
  }
  char *copy = strdup(path);
  char shown[4096] = "/";
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (!copy || fd < 0 || fstat(fd, &st) != 0) {
    say("cannot open /: %s", strerror(errno));
    free(copy);
    if (fd >= 0) close(fd);
    return -1;
  }
  char *save = NULL;
  char *name = strtok_r(copy, "/", &save);
  if (!root_only(shown, &st, name == NULL)) goto fail;
  while (name) {
    char *next = strtok_r(NULL, "/", &save);
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
      say("refused: %s has a '.' or '..' in it; give the folder's plain path", path);
      goto fail;
    }
    if (strlen(shown) + strlen(name) + 2 >= sizeof shown) {
      say("%s is too long", path);
      goto fail;
    }
    if (strcmp(shown, "/") != 0) strcat(shown, "/");
    strcat(shown, name);
    int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0 && errno == ENOENT && create) {
      if (mkdirat(fd, name, 0755) != 0 && errno != EEXIST) {
        say("cannot make the folder %s: %s", shown, strerror(errno));
        goto fail;
      }
      sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (sub < 0) {
      int err = errno;
      struct stat lst;
      if (err == ENOENT) {
        close(fd);
        free(copy);
        return -2;
      }
      if (fstatat(fd, name, &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode))
        say("refused: %s is a symbolic link, and the recipe follows none; give the real "
            "path of the folder (realpath -e shows it)", shown);
      else if (err == ENOTDIR)
        say("refused: %s is not a folder", shown);
      else
        say("cannot open the folder %s: %s", shown, strerror(err));
      goto fail;
    }
    close(fd);
    fd = sub;
    if (fstat(fd, &st) != 0) {
      say("cannot look at %s: %s", shown, strerror(errno));
      goto fail;
    }
    if (!root_only(shown, &st, next == NULL)) goto fail;
    name = next;
  }
  free(copy);
  return fd;
fail:
  close(fd);
  free(copy);
  return -1;
}

/* The last name of `path`; NULL when there is none to use as a file name. */
static const char *file_name(const char *path) {
  const char *slash = strrchr(path, '/');
  const char *name = slash ? slash + 1 : path;
  if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return NULL;
  return name;
}

/* Opens `path` for reading without following a link and without waiting on a FIFO: the
 * descriptor of a regular file, or -1 after a message. */
static int open_source(const char *path) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP)
      say("refused: %s is a symbolic link, and the recipe follows none; give the program "
          "file itself", path);
    else
      say("cannot open %s: %s", path, strerror(errno));
    return -1;
  }
  struct stat st;
  unsigned char magic[4];
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    say("refused: %s is not a regular file", path);
  } else if (pread(fd, magic, 4, 0) != 4 || memcmp(magic, "\177ELF", 4) != 0) {
    say("refused: %s is not a program (no ELF header)", path);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

static cap_t rawio_caps(void) {
  return cap_from_text("cap_sys_rawio=ep");
}

/* Whether the file open on `fd` holds any file capability. */
static int holds_caps(int fd) {
  cap_t caps = cap_get_fd(fd);
  if (!caps) return 0;
  cap_t none = cap_init();
  int held = none && cap_compare(caps, none) != 0;
  cap_free(none);
  cap_free(caps);
  return held;
}

/* Takes every file capability off the file open on `fd`. */
static int drop_caps(int fd, const char *shown) {
  if (cap_set_fd(fd, NULL) == 0 || errno == ENODATA) return 1;
  say("cannot take the capability off %s: %s", shown, strerror(errno));
  return 0;
}

static int copy_all(int from, int to) {
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buf + done, (size_t)(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      done += w;
    }
  }
}

/* A new file in `dir` under a name no one else has: O_CREAT | O_EXCL, so nothing that is
 * there (a link included) is opened. */
static int create_temp(int dir, const char *name, char *tmp, size_t size) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned int r = 0;
    if (getrandom(&r, sizeof r, 0) != (ssize_t)sizeof r) r = (unsigned)getpid() * 2654435761u + (unsigned)attempt;
    snprintf(tmp, size, ".%s.new-%08x", name, r);
    int fd = openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

struct target {
  const char *source;
  const char *name;
  int src;  /* the source, open */
  int old;  /* the file the copy replaces, open; -1 when there is none */
};

/* What is at `name` in `dir` now: nothing, or a regular file (opened into *old). Anything
 * else is refused. */
static int check_target(int dir, const char *dest, const char *name, int *old) {
  struct stat st;
  *old = -1;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return 1;
    say("cannot look at %s/%s: %s", dest, name, strerror(errno));
    return 0;
  }
  if (S_ISLNK(st.st_mode)) {
    say("refused: %s/%s is a symbolic link; the recipe neither follows nor replaces it "
        "(remove it first)", dest, name);
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    say("refused: %s/%s is there and is not a regular file", dest, name);
    return 0;
  }
  *old = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (*old < 0) {
    say("cannot open %s/%s: %s", dest, name, strerror(errno));
    return 0;
  }
  return 1;
}

static int install_one(int dir, const char *dest, struct target *t, gid_t gid, cap_t want) {
  char tmp[300];
  int fd = create_temp(dir, t->name, tmp, sizeof tmp);
  if (fd < 0) {
    say("cannot make a new file in %s: %s", dest, strerror(errno));
    return 0;
  }
  struct stat st;
  const char *step = "copying";
  /* Written first, then owner and mode, and the capability last: writing to a file or
   * changing its owner clears a file capability. */
  if (lseek(t->src, 0, SEEK_SET) != 0 || copy_all(t->src, fd) != 0) goto fail;
  step = "writing";
  if (fsync(fd) != 0) goto fail;
  step = "setting the owner and mode of";
  if (fchown(fd, 0, gid) != 0 || fchmod(fd, 0750) != 0) goto fail;
  step = "giving cap_sys_rawio to";
  if (cap_set_fd(fd, want) != 0) goto fail;
  step = "checking";
  cap_t got = cap_get_fd(fd);
  int same = got && cap_compare(got, want) == 0;
  cap_free(got);
  if (fstat(fd, &st) != 0 || !same || !S_ISREG(st.st_mode) || st.st_uid != 0 || st.st_gid != gid ||
      (st.st_mode & 07777) != 0750 || st.st_nlink != 1) {
    errno = EIO;
    goto fail;
  }
  step = "renaming into place";
  if (renameat(dir, tmp, dir, t->name) != 0) goto fail;
  close(fd);
  /* The replaced file keeps no capability, wherever another link to it may be. */
  if (t->old >= 0) drop_caps(t->old, "the copy it replaced");
  struct stat now;
  if (fstatat(dir, t->name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
    say("%s/%s changed under the recipe", dest, t->name);
    return 0;
  }
  printf("installed %s/%s from %s (root:%s 0750, cap_sys_rawio=ep)\n", dest, t->name, t->source, group_name(gid));
  return 1;
fail:;
  int err = errno;
  unlinkat(dir, tmp, 0);
  close(fd);
  if (err == ENOTSUP || err == EOPNOTSUPP)
    say("the file system of %s keeps no file capabilities (%s)", dest, strerror(err));
  else
    say("%s %s/%s failed: %s", step, dest, t->name, strerror(err));
  return 0;
}

/* Splits "DIR/NAME" of --old-rule. */
static int split_rule(char *rule, const char **dir, const char **name) {
  char *slash = strrchr(rule, '/');
  if (!slash || slash == rule || !file_name(rule)) return 0;
  *slash = '\0';
  *dir = rule;
  *name = slash + 1;
  return 1;
}

/* The folder of the old rule: -2 when it is not there, -1 when it fails the check. */
static int open_rule_dir(const char *dir) {
  int fd = open_root_only_dir(dir, 0);
  if (fd == -1) say("the old udev rule's folder %s is not root's alone; nothing was changed", dir);
  return fd;
}

static void forget_rule(int dir, const char *shown_dir, const char *name) {
  if (dir < 0) return;
  if (unlinkat(dir, name, 0) == 0)
    printf("removed the old udev rule %s/%s (it gave /dev/port, and with it every I/O port, to a group)\n",
           shown_dir, name);
  else if (errno != ENOENT)
    say("cannot remove the old udev rule %s/%s: %s", shown_dir, name, strerror(errno));
}

static int usage(void) {
  fputs("usage: realcard-install install [--check] [--old-rule DIR/NAME] GROUP DEST SOURCE...\n"
        "       realcard-install remove [--old-rule DIR/NAME] DEST PROGRAM...\n",
        stderr);
  return 2;
}

static int do_install(int argc, char **argv, int check, const char *rule_dir, const char *rule_name) {
  if (argc < 3) return usage();
  const char *group = argv[0], *dest = argv[1];
  gid_t gid = 0;
  if (!check) {
    struct group *gr = getgrnam(group);
    if (!gr) {
      say("there is no group %s", group);
      return 1;
    }
    gid = gr->gr_gid;
  }
  /* The destination first; --check makes no folder (a missing one is made later, 0755 and
   * root's). */
  int dir = open_root_only_dir(dest, !check);
  if (dir == -1) return 1;
  struct statvfs vfs;
  if (dir >= 0 && fstatvfs(dir, &vfs) == 0 && (vfs.f_flag & ST_NOSUID)) {
    say("refused: %s is on a file system mounted nosuid, where file capabilities do not count", dest);
    return 1;
  }
  int rdir = -2;
  if (rule_dir && (rdir = open_rule_dir(rule_dir)) == -1) return 1;
  int n = argc - 2;
  struct target *t = calloc((size_t)n, sizeof *t);
  if (!t) return 1;
  int ok = 1;
  for (int i = 0; i < n; ++i) {
    t[i].source = argv[2 + i];
    t[i].old = -1;
    t[i].name = file_name(t[i].source);
    if (!t[i].name) {
      say("%s names no file", t[i].source);
      ok = 0;
      t[i].src = -1;
      continue;
    }
    for (int j = 0; j < i; ++j)
      if (t[j].name && strcmp(t[j].name, t[i].name) == 0) {
        say("%s and %s would both become %s/%s", t[j].source, t[i].source, dest, t[i].name);
        ok = 0;
      }
    t[i].src = open_source(t[i].source);
    if (t[i].src < 0) ok = 0;
    else if (dir >= 0 && !check_target(dir, dest, t[i].name, &t[i].old)) ok = 0;
  }
  if (!ok || check) return ok ? 0 : 1;
  cap_t want = rawio_caps();
  if (!want) {
    say("libcap: %s", strerror(errno));
    return 1;
  }
  for (int i = 0; i < n && ok; ++i) ok = install_one(dir, dest, &t[i], gid, want);
  cap_free(want);
  if (ok) forget_rule(rdir, rule_dir, rule_name);
  return ok ? 0 : 1;
}

static int do_remove(int argc, char **argv, const char *rule_dir, const char *rule_name) {
  if (argc < 2) return usage();
  const char *dest = argv[0];
  int ok = 1;
  int rdir = -2;
  if (rule_dir && (rdir = open_rule_dir(rule_dir)) == -1) return 1;
  int dir = open_root_only_dir(dest, 0);
  if (dir == -1) return 1;
  for (int i = 1; i < argc; ++i) {
    const char *program = argv[i], *name = file_name(program);
    if (!name) {
      say("%s names no file", program);
      ok = 0;
      continue;
    }
    struct stat st;
    if (dir >= 0 && fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(st.st_mode)) {
        say("left alone: %s/%s is not a regular file (a link is not followed)", dest, name);
        ok = 0;
      } else {
        int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || !drop_caps(fd, name) || unlinkat(dir, name, 0) != 0) {
          say("cannot remove %s/%s: %s", dest, name, strerror(errno));
          ok = 0;
        } else {
          printf("removed %s/%s\n", dest, name);
        }
        if (fd >= 0) close(fd);
      }
    }
    /* A program an earlier version of the recipe changed in place. */
    if (strchr(program, '/') == NULL) continue;
    int fd = open(program, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) say("left alone: %s is a symbolic link, which the recipe does not follow", program);
      continue;
    }
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && holds_caps(fd)) {
      if (drop_caps(fd, program))
        printf("took the capability off %s (owner and mode left as they are: %s:%s %04o)\n", program,
               user_name(st.st_uid), group_name(st.st_gid), (unsigned)(st.st_mode & 07777));
      else
        ok = 0;
    }
    close(fd);
  }
  forget_rule(rdir, rule_dir, rule_name);
  return ok ? 0 : 1;
}

int main(int argc, char **argv) {
  umask(022);
  if (argc < 2) return usage();
  const char *mode = argv[1];
  int check = 0;
  const char *rule_dir = NULL, *rule_name = NULL;
  int i = 2;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    if (strcmp(argv[i], "--check") == 0) {
      check = 1;
    } else if (strcmp(argv[i], "--old-rule") == 0 && i + 1 < argc) {
      if (!split_rule(argv[++i], &rule_dir, &rule_name)) return usage();
    } else {
      return usage();
    }
  }
  if (geteuid() != 0) {
    say("must be run as root");
    return 1;
  }
  if (strcmp(mode, "install") == 0) return do_install(argc - i, argv + i, check, rule_dir, rule_name);
  if (strcmp(mode, "remove") == 0 && !check) return do_remove(argc - i, argv + i, rule_dir, rule_name);
  return usage();
}
