// Run as the user who owns a program's folder while root sets the program up: swaps what
// the program's name holds, over and over, until it is killed, and tries to put a link where
// the copy goes:
//   SourceSwapper DIR NAME KEPT LINK_TARGET DEST
// In DIR (the user's), NAME becomes in turn the program (a new hard link to KEPT, the user's
// own copy in DIR), a symbolic link to LINK_TARGET and a FIFO, each renamed over NAME. Each
// round it also tries to make DEST/NAME a link to LINK_TARGET; should that ever work, it
// writes DIR/breached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: SourceSwapper DIR NAME KEPT LINK_TARGET DEST\n");
    return 2;
  }
  const std::string dir = argv[1], name = dir + "/" + argv[2], kept = argv[3], target = argv[4];
  const std::string dest = std::string(argv[5]) + "/" + argv[2];
  const std::string a = dir + "/.swap-a", b = dir + "/.swap-b", c = dir + "/.swap-c";
  for (;;) {
    if (::link(kept.c_str(), a.c_str()) == 0) ::rename(a.c_str(), name.c_str());
    if (::symlink(target.c_str(), b.c_str()) == 0) ::rename(b.c_str(), name.c_str());
    if (::mkfifo(c.c_str(), 0644) == 0) ::rename(c.c_str(), name.c_str());
    if (::symlink(target.c_str(), dest.c_str()) == 0 || ::rename(kept.c_str(), dest.c_str()) == 0) {
      int fd = ::open((dir + "/breached").c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
}
