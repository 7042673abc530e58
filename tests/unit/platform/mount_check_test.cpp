// The mount check: mountinfo lines as kernels write them, the mount that holds a directory, and which
// settings of a shared file system are known to lose writes between machines.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mount_check.h"
#include "tests/support/temp_dir.h"

namespace {

// Lines as /proc/self/mountinfo gives them: the root file system and two GlusterFS client mounts of
// one volume from a test machine (the client's options do not show here), and NFS, SMB and sshfs
// mounts with the options in the order the kernel writes them.
const char kExt4[] =
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard,no_prefetch_block_bitmaps,resv_strict,resuid=65534";
const char kGluster[] =
    "46 28 0:41 / /tmp/gtry/ma rw,relatime - fuse.glusterfs 192.0.2.2:/vtry "
    "rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072";
const char kNfs4[] =
    "45 28 0:44 / /srv/bbs rw,relatime shared:30 - nfs4 files:/export/bbs rw,vers=4.2,rsize=1048576,"
    "wsize=1048576,namlen=255,hard,proto=tcp,timeo=600,retrans=2,sec=sys,clientaddr=192.0.2.2,local_lock=none,"
    "addr=192.0.2.10";
const char kNfs3NoLock[] =
    "47 28 0:46 / /srv/bbs3 rw,relatime shared:31 - nfs files:/export/bbs rw,vers=3,rsize=1048576,wsize=1048576,"
    "namlen=255,hard,nolock,proto=tcp,timeo=600,retrans=2,sec=sys,mountaddr=192.0.2.10,mountvers=3,mountport=20048,"
    "mountproto=udp,local_lock=all,addr=192.0.2.10";
const char kNfs4LocalPosix[] =
    "48 28 0:47 / /srv/bbs4 rw,relatime - nfs4 files:/export/bbs rw,vers=4.1,rsize=1048576,wsize=1048576,"
    "namlen=255,hard,proto=tcp,timeo=600,retrans=2,sec=sys,clientaddr=192.0.2.2,local_lock=posix,addr=192.0.2.10";
const char kSmbNoBrl[] =
    "49 28 0:48 / /mnt/bbs rw,relatime - cifs //files/bbs rw,vers=3.1.1,cache=strict,username=sysop,uid=0,"
    "noforceuid,gid=0,noforcegid,addr=192.0.2.10,file_mode=0755,dir_mode=0755,soft,nounix,serverino,mapposix,"
    "nobrl,rsize=4194304,wsize=4194304,bsize=1048576,echo_interval=60,actimeo=1,closetimeo=1";
const char kSshfs[] =
    "51 28 0:50 / /home/sysop/bbs\\040data rw,nosuid,nodev,relatime shared:32 - fuse.sshfs sysop@files:/srv/bbs "
    "rw,user_id=1000,group_id=1000";

MountEntry Parsed(const char* line) {
  std::optional<MountEntry> m = ParseMountInfoLine(line);
  EXPECT_TRUE(m.has_value()) << line;
  return m.value_or(MountEntry{});
}

TEST(ParseMountInfoLine, FieldsOnBothSidesOfTheSeparator) {
  struct Case {
    const char* line;
    const char* mount_point;
    const char* type;
    const char* source;
    const char* option;  // one of its options, from either list
  } const cases[] = {
      {kExt4, "/", "ext4", "/dev/vda", "relatime"},
      {kGluster, "/tmp/gtry/ma", "fuse.glusterfs", "192.0.2.2:/vtry", "allow_other"},
      {kNfs4, "/srv/bbs", "nfs4", "files:/export/bbs", "local_lock=none"},  // after an optional field
      {kNfs3NoLock, "/srv/bbs3", "nfs", "files:/export/bbs", "nolock"},
      {kSshfs, "/home/sysop/bbs data", "fuse.sshfs", "sysop@files:/srv/bbs", "nodev"},  // \040 is a space
      {"52 28 0:51 / /a rw,relatime shared:1 master:2 - tmpfs tmpfs rw\n", "/a", "tmpfs", "tmpfs", "rw"},
  };
  for (const Case& c : cases) {
    const MountEntry m = Parsed(c.line);
    EXPECT_EQ(m.mount_point, c.mount_point) << c.line;
    EXPECT_EQ(m.fs_type, c.type) << c.line;
    EXPECT_EQ(m.source, c.source) << c.line;
    EXPECT_NE(std::find(m.options.begin(), m.options.end(), c.option), m.options.end()) << c.line;
  }
  for (const char* broken : {"", "28 1 254:0 / / rw,relatime ext4 /dev/vda rw", "28 1 254:0 / / rw - ext4",
                             "28 1 254:0 / relative rw - ext4 /dev/vda rw"})
    EXPECT_FALSE(ParseMountInfoLine(broken).has_value()) << broken;
}

TEST(MountHolding, TheDeepestMountThatIsAParentAndTheLastOfEqualOnes) {
  std::vector<MountEntry> mounts = {Parsed(kExt4), Parsed(kGluster), Parsed(kNfs4)};
  mounts.push_back(Parsed(kNfs3NoLock));
  mounts.back().mount_point = "/srv/bbs";  // mounted over the first
  struct Case {
    const char* path;
    const char* type;
  } const cases[] = {{"/tmp/gtry/ma/game", "fuse.glusterfs"}, {"/tmp/gtry/ma", "fuse.glusterfs"},
                     {"/tmp/gtry/mab", "ext4"},                {"/srv/bbs/node1", "nfs"},
                     {"/", "ext4"}};
  for (const Case& c : cases) {
    const MountEntry* m = MountHolding(mounts, c.path);
    ASSERT_NE(m, nullptr) << c.path;
    EXPECT_EQ(m->fs_type, c.type) << c.path;
  }
  EXPECT_EQ(MountHolding({Parsed(kGluster)}, "/home"), nullptr);
}

// A GlusterFS client as its .meta directory shows it.
GlusterClient Client(const std::string& args, std::vector<std::string> translators) {
  return {true,
          "{ \n  \"Cmdlinestr\": \"/usr/sbin/glusterfs --log-file=/var/log/glusterfs/bbs.log " + args +
              " --process-name fuse --volfile-server=192.0.2.2 --volfile-id=/vtry /tmp/gtry/ma\"\n}",
          std::move(translators)};
}
const std::vector<std::string> kPlainGraph = {".", "..", "meta-autoload", "top", "volfile", "vtry", "vtry-client-0",
                                              "vtry-dht", "vtry-io-threads", "vtry-utime"};
const std::vector<std::string> kDefaultGraph = {"meta-autoload", "vtry", "vtry-client-0", "vtry-dht",
                                                "vtry-io-threads", "vtry-md-cache", "vtry-open-behind",
                                                "vtry-quick-read", "vtry-utime", "vtry-write-behind"};
const char kSafeArgs[] = "--direct-io-mode=enable --attribute-timeout=0 --entry-timeout=0";

TEST(SharedFilesRisk, OnlySettingsKnownToLoseWrites) {
  struct Case {
    const char* line;
    GlusterClient gluster;
    const char* risk;  // "" for none; otherwise a part of the clause
  } const cases[] = {
      {kExt4, {}, ""},
      {kGluster, Client(kSafeArgs, kPlainGraph), ""},
      {kGluster, Client("--direct-io-mode=on --attribute-timeout=0.0 --entry-timeout=0", kPlainGraph), ""},
      {kGluster, Client("", kDefaultGraph), "without direct-io-mode=enable"},
      {kGluster, Client("", kDefaultGraph), "with client caches on (md-cache, quick-read)"},
      {kGluster, Client("--direct-io-mode=disable --attribute-timeout=0 --entry-timeout=0", kPlainGraph),
       "without direct-io-mode=enable"},
      {kGluster, Client("--direct-io-mode=enable --entry-timeout=0", kPlainGraph), "without attribute-timeout=0"},
      {kGluster, Client("--direct-io-mode=enable --attribute-timeout=1 --entry-timeout=0", kPlainGraph),
       "without attribute-timeout=0"},
      {kGluster, Client("--direct-io-mode=enable --attribute-timeout=0", kPlainGraph), ""},  // entries: none lost
      {kGluster, Client(kSafeArgs, {"vtry-client-0", "vtry-write-behind", "vtry-open-behind"}), ""},
      {kGluster, Client(kSafeArgs, {"vtry-client-0", "vtry-io-cache"}), "client caches on (io-cache)"},
      {kGluster, Client("--attribute-timeout=0 --direct-io-mode=enable --direct-io-mode=disable", kPlainGraph),
       "without direct-io-mode=enable"},  // the last one given counts
      {kGluster, GlusterClient{}, ""},  // its .meta could not be read: nothing is known
      {kNfs4, {}, ""},
      {kNfs3NoLock, {}, "local_lock=all"},
      {kNfs4LocalPosix, {}, "local_lock=posix"},
      {kSmbNoBrl, {}, ""},  // not looked at
  };
  for (const Case& c : cases) {
    const std::string risk = SharedFilesRisk(Parsed(c.line), c.gluster);
    if (*c.risk == '\0')
      EXPECT_EQ(risk, "") << c.line << "\n" << c.gluster.cmdline;
    else
      EXPECT_NE(risk.find(c.risk), std::string::npos) << risk << "\n" << c.line << "\n" << c.gluster.cmdline;
  }
}

// A container's or a chroot's bind mount of the volume's game directory, as mountinfo shows it:
// the file system's device and the directory of it that is mounted.
const char kGlusterBind[] =
    "61 46 0:41 /game /srv/bbs rw,relatime - fuse.glusterfs 192.0.2.2:/vtry "
    "rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072";

TEST(ParseMountInfoLine, TheDeviceAndTheDirectoryMounted) {
  const MountEntry whole = Parsed(kGluster);
  EXPECT_EQ(whole.device, "0:41");
  EXPECT_EQ(whole.root, "/");
  const MountEntry bind = Parsed(kGlusterBind);
  EXPECT_EQ(bind.device, "0:41");
  EXPECT_EQ(bind.root, "/game");
  EXPECT_EQ(bind.mount_point, "/srv/bbs");
}

// Where the client's settings were looked for, and what they were.
std::string g_read_at;
GlusterClient g_client;
GlusterClient ReadClient(const std::string& mount_point) {
  g_read_at = mount_point;
  return g_client;
}

TEST(SharedDirectoryLine, AGlusterMountWhoseSettingsCannotBeSeenIsSaidToBeUnchecked) {
  struct Case {
    const char* what;
    std::vector<const char*> lines;
    const char* dir;
    GlusterClient client;
    const char* read_at;  // "" when the client is not to be read
    const char* line;     // a part of the sysop's line, or "" for none
  } const cases[] = {
      {"whole volume, safe", {kExt4, kGluster}, "/tmp/gtry/ma/game", Client(kSafeArgs, kPlainGraph), "/tmp/gtry/ma", ""},
      {"whole volume, caches on", {kExt4, kGluster}, "/tmp/gtry/ma/game", Client("", kDefaultGraph), "/tmp/gtry/ma",
       "/tmp/gtry/ma/game is on GlusterFS mounted without direct-io-mode=enable"},
      {"whole volume, no .meta", {kExt4, kGluster}, "/tmp/gtry/ma/game", GlusterClient{}, "/tmp/gtry/ma",
       "/tmp/gtry/ma/game is on GlusterFS, and its mount's settings could not be checked (the client's "
       "/tmp/gtry/ma/.meta cannot be read)"},
      {"bind mount alone", {kExt4, kGlusterBind}, "/srv/bbs", Client(kSafeArgs, kPlainGraph), "",
       "/srv/bbs is on GlusterFS, and its mount's settings could not be checked (/srv/bbs is a mount of the "
       "volume's /game alone"},
      {"bind mount beside the volume's", {kExt4, kGluster, kGlusterBind}, "/srv/bbs/node1",
       Client(kSafeArgs, kPlainGraph), "/tmp/gtry/ma", ""},
      {"bind mount beside the volume's, caches on", {kExt4, kGluster, kGlusterBind}, "/srv/bbs",
       Client("", kDefaultGraph), "/tmp/gtry/ma", "with client caches on (md-cache, quick-read)"},
      {"local", {kExt4, kGluster}, "/home/sysop", GlusterClient{}, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<MountEntry> mounts;
    for (const char* l : c.lines) mounts.push_back(Parsed(l));
    g_read_at.clear();
    g_client = c.client;
    const std::string line = SharedDirectoryLine(c.dir, mounts, ReadClient);
    if (*c.line == '\0')
      EXPECT_EQ(line, "") << c.what;
    else
      EXPECT_NE(line.find(c.line), std::string::npos) << c.what << "\n" << line;
    EXPECT_EQ(g_read_at, c.read_at) << c.what;
  }
}

TEST(SharedDirectoryWarning, NothingForALocalDirectoryOrOneThatIsGone) {
  TempDir dir;
  EXPECT_EQ(SharedDirectoryWarning(dir.path()), "");
  EXPECT_EQ(SharedDirectoryWarning(dir.path() + "/missing"), "");
}

}  // namespace
