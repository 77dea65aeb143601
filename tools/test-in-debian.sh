#!/usr/bin/env bash
# Runs `make test`, or the command given, in a root of another Debian release made with debootstrap, as on a
# new user's machine of that release: a minimal system with git and make, the project cloned into it, and
# `make deps` installing the rest before the command runs.
#
#   tools/test-in-debian.sh [--fresh] [--reuse] [--worktree] <trixie|bookworm> [command...]
#
# Everything lives in build/debian/<release>/:
#   base.tar       the pristine system: debootstrap's minbase with git and make, brought up to date from the
#                  release's -updates and -security suites. Made once and reused; --fresh makes it anew.
#   root/          the system a run happens in. By default each run unpacks base.tar into a new one, so the
#                  packages of `make deps` are installed again each time (4-6 minutes). With --reuse the
#                  root of the previous run is kept, with its packages and the checkout's build/ directory,
#                  so a run costs only the command: quicker for trying again, but no longer a new machine.
#                  The root stays after a run for a look at what happened, until the next run replaces it.
#   apt-archives/  the packages apt downloaded, kept between runs (installing them is still done each time).
#
# The project is the committed HEAD, cloned into /src/vantrel in the root, so changes not yet committed are
# never tested by mistake. --worktree adds them: what `git status` shows as changed or new (ignored files and
# build/ left out) is copied over the clone, and deleted files are deleted.
# The macOS SDK is looked up at ../shared beside the source tree, as the build does (the macOS checks report
# themselves skipped without it); when the project has one, it is mounted read-only at /src/shared.
#
# The command is run by bash in /src/vantrel, its words joined with spaces, as ssh does: quote a command that
# holds shell syntax as one word ('cmake --build --preset default -j2 && ctest --preset default -R url').
# The script ends with the release, the versions of the packages the build depends on and the time each step
# took, and exits with the command's status (or with that of the step that failed before it).
#
# Needs root (uses sudo otherwise): it runs debootstrap, mounts the host's /proc, /sys and /dev into the root
# (what Xvfb, the engine's sandbox and D-Bus need there) and chroots. Everything mounted is unmounted when the
# script ends, fails or is interrupted; a run killed outright leaves them, and the next run removes them.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: tools/test-in-debian.sh [--fresh] [--reuse] [--worktree] <trixie|bookworm> [command...]
Runs `make test` (or the command) in a root of that Debian release under build/debian/<release>/.
  --fresh     make the cached base system anew (debootstrap), and so a new root
  --reuse     keep the root of the previous run (installed packages, build/) instead of a new one
  --worktree  test the working tree as it is, uncommitted changes included, not only the committed HEAD
EOF
}

args=("$@")
fresh=0
reuse=0
worktree=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fresh) fresh=1 ;;
    --reuse) reuse=1 ;;
    --worktree) worktree=1 ;;
    -h | --help) usage; exit 0 ;;
    --) shift; break ;;
    -*) echo "test-in-debian: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
release="${1:-}"
case "$release" in
  trixie) release_number=13 ;;
  bookworm) release_number=12 ;;
  *) echo "test-in-debian: name a release, trixie or bookworm${release:+ (not $release)}" >&2; usage >&2; exit 2 ;;
esac
shift
[ $# -gt 0 ] || set -- make test
command="$*"

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- "$0" "${args[@]}"
fi

started=$SECONDS
project="$(cd "$(dirname "$0")/.." && pwd -P)"
dir="$project/build/debian/$release"
root="$dir/root"
base="$dir/base.tar"
archives="$dir/apt-archives"
checkout=/src/vantrel
shared=""
[ -d "$project/../shared" ] && shared="$(cd "$project/../shared" && pwd -P)"

# The project may belong to another user than root (sudo): git reads it anyway.
hostgit() { git -c safe.directory='*' "$@"; }

minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
step() { echo "== test-in-debian: $*"; }

# Mount points below a directory, deepest last, as /proc/mounts writes them (spaces etc. as octal escapes).
mounts_under() {
  local escaped
  escaped="$(printf '%s' "$1" | sed 's/\\/\\134/g; s/ /\\040/g; s/\t/\\011/g')"
  awk -v d="$escaped" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/mounts
}

# Processes left running inside a root (a daemon a package started, a test's Xvfb after Ctrl-C) keep its
# mounts busy; they all descend from this script.
stop_processes_in() {
  local target="$1" signal p pids
  for signal in TERM KILL; do
    pids=()
    for p in /proc/[0-9]*; do
      case "$(readlink "$p/root" 2>/dev/null)" in
        "$target" | "$target"/*) pids+=("${p#/proc/}") ;;
      esac
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    kill "-$signal" "${pids[@]}" 2>/dev/null || true
    sleep 1
  done
}

unmount_all() {
  local target="$1" m left
  [ -d "$target" ] || return 0
  stop_processes_in "$target"
  # Deepest first; a mount still busy is detached lazily, so that nothing of it stays reachable.
  while read -r m; do
    [ -n "$m" ] || continue
    m="$(printf '%b' "${m//\\/\\0}")"
    umount "$m" 2>/dev/null || umount -l "$m"
  done < <(mounts_under "$target" | sort -r)
  left="$(mounts_under "$target")"
  if [ -n "$left" ]; then
    echo "test-in-debian: still mounted: $left" >&2
    return 1
  fi
}

# rm -rf through a mount of the host's /dev would delete the host's devices: refuse while anything is mounted,
# and never leave the root's own file system.
remove_tree() {
  [ -e "$1" ] || return 0
  unmount_all "$1"
  rm -rf --one-file-system "$1"
}

mounted_root=""
cleanup() {
  if [ -n "$mounted_root" ]; then
    unmount_all "$mounted_root" || echo "test-in-debian: unmount by hand before removing $mounted_root" >&2
    mounted_root=""
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The root is a mount point of its own (unshare -m, which the tests use, must change the propagation of "/"),
# holding the host's kernel file systems, the package cache and, for a run, the SDK.
mount_root() {
  local target="$1" with_shared="$2" fs
  mounted_root="$target"
  mount --bind "$target" "$target"
  for fs in proc sys dev dev/pts dev/shm; do
    mkdir -p "$target/$fs"
    mount --bind "/$fs" "$target/$fs"
  done
  mkdir -p "$archives/partial" "$target/var/cache/apt/archives"
  mount --bind "$archives" "$target/var/cache/apt/archives"
  if [ "$with_shared" = 1 ] && [ -n "$shared" ]; then
    mkdir -p "$target/src/shared"
    mount --bind "$shared" "$target/src/shared"
    mount -o remount,bind,ro "$target/src/shared"
  fi
  cp -L --remove-destination /etc/resolv.conf "$target/etc/resolv.conf"
}

# The lock (descriptor 9) is not passed on: a process left behind in the root must not hold it.
in_root() {
  chroot "$1" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive "${@:2}" 9>&-
}

# The host's Debian archive (its first URIs ending in /debian and /debian-security), else Debian's own.
host_archive() {
  local suffix="$1" uri
  uri="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -v '^[[:space:]]*#' | grep -oE "[a-z]+://[^ ]*/$suffix/?( |$)" | head -n 1 | tr -d ' ')" || true
  echo "${uri:-http://deb.debian.org/$suffix}"
}

make_base() {
  local work="$dir/base.new" mirror security f
  remove_tree "$work"
  rm -f "$base"
  if ! command -v debootstrap >/dev/null; then
    step "installing debootstrap"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends debootstrap debian-archive-keyring
  fi
  mirror="$(host_archive debian)"
  security="$(host_archive debian-security)"
  step "debootstrap of $release from $mirror"
  debootstrap --variant=minbase --include=git,make "$release" "$work" "$mirror" 9>&-
  rm -f "$work/etc/apt/sources.list"
  cat >"$work/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $release $release-updates
Components: main

Types: deb
URIs: $security
Suites: $release-security
Components: main
EOF
  # How the host reaches the archive (a proxy, a mirror's dates) holds for the root too: the administrator's
  # own settings of it, not those a package ships (the root's packages bring their own).
  for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
    if [ -f "$f" ] && grep -q '^[^#/]*Acquire::' "$f" && ! dpkg-query -S "$f" >/dev/null 2>&1; then
      cp "$f" "$work/etc/apt/apt.conf.d/${f##*/}"
    fi
  done
  # A chroot has no init: packages do not start their services, as on a container.
  printf '#!/bin/sh\nexit 101\n' >"$work/usr/sbin/policy-rc.d"
  chmod 755 "$work/usr/sbin/policy-rc.d"
  mount_root "$work" 0
  in_root "$work" apt-get update -qq
  in_root "$work" apt-get dist-upgrade -y -qq
  cleanup
  tar -C "$work" -cf "$base.part" .
  mv "$base.part" "$base"
  remove_tree "$work"
}

# The committed HEAD in $root$checkout, kept as a clone with its build/ when it is there already (--reuse):
# git rewrites only the files that changed, so the build redoes only what depends on them.
place_project() {
  local dest="$root$checkout" list="$dir/worktree-files" path present=() deleted=0
  if [ -d "$dest/.git" ]; then
    hostgit -C "$dest" fetch -q --no-tags "$project" HEAD
    hostgit -C "$dest" reset -q --hard FETCH_HEAD
    hostgit -C "$dest" clean -q -ffd
  else
    mkdir -p "${dest%/*}"
    hostgit clone -q --no-local "$project" "$dest"
  fi
  [ "$worktree" = 1 ] || return 0
  # Uncommitted changes: files changed against HEAD and new files git does not ignore.
  hostgit -C "$project" diff --name-only --no-renames -z HEAD -- >"$list"
  hostgit -C "$project" ls-files -z --others --exclude-standard >>"$list"
  while IFS= read -r -d '' path; do
    case "$path" in build/*) continue ;; esac
    if [ -e "$project/$path" ] || [ -L "$project/$path" ]; then
      present+=("$path")
    else
      rm -f "$dest/$path"
      deleted=$((deleted + 1))
    fi
  done <"$list"
  if [ ${#present[@]} -gt 0 ]; then
    # New modification times: the build must see them as changed even when older than its last run.
    tar -C "$project" -cf - -- "${present[@]}" | tar -C "$dest" -xf - --touch --no-same-owner
  fi
  echo "uncommitted: ${#present[@]} changed or new file(s) copied, $deleted deleted"
}

versions() {
  # shellcheck disable=SC2016 # expanded by the root's shell
  in_root "$root" /bin/bash -c '
    pkg() { dpkg-query -W -f="\${Version}" "$1" 2>/dev/null || echo "not installed"; }
    tool() { command -v "$1" >/dev/null && "$@" 2>/dev/null | head -n 1 || echo "not installed"; }
    echo "  GTK        $(pkg libgtk-4-1)"
    echo "  WebKitGTK  $(pkg libwebkitgtk-6.0-4)"
    echo "  gcc        $(tool gcc -dumpfullversion)"
    echo "  clang      $(tool clang --version | sed "s/.*clang version //")"
    echo "  cmake      $(tool cmake --version | sed "s/^cmake version //")"'
}

mkdir -p "$dir"
exec 9>"$dir/lock"
if ! flock -n 9; then
  echo "test-in-debian: another run uses $dir" >&2
  exit 1
fi
# Holding the lock, whatever is still mounted here was left by a run that was killed.
unmount_all "$dir"

base_time="cached"
if [ "$fresh" = 1 ] || [ ! -f "$base" ]; then
  t=$SECONDS
  make_base
  base_time="$(minutes $((SECONDS - t)))"
fi

t=$SECONDS
if [ "$fresh" = 1 ] || [ "$reuse" = 0 ] || [ ! -f "$root/.vantrel-root" ]; then
  step "a new root from $base"
  remove_tree "$root"
  mkdir -p "$root"
  tar -C "$root" -xf "$base"
  touch "$root/.vantrel-root"
else
  step "reusing $root"
fi
step "the project: committed HEAD$([ "$worktree" = 1 ] && echo ' and uncommitted changes')"
place_project
revision="$(hostgit -C "$root$checkout" rev-parse --short HEAD)"
if [ -z "$shared" ] && [ -d "$root/src/shared" ]; then
  rmdir "$root/src/shared"
fi
mount_root "$root" 1
root_time="$(minutes $((SECONDS - t)))"

status=0
t=$SECONDS
step "make deps"
in_root "$root" /bin/bash -c "cd $checkout && make deps" || status=$?
deps_time="$(minutes $((SECONDS - t)))"
command_time="not run"
if [ "$status" = 0 ]; then
  t=$SECONDS
  step "$command"
  in_root "$root" /bin/bash -c "cd $checkout && $command" || status=$?
  command_time="$(minutes $((SECONDS - t)))"
fi

changes=""
[ "$worktree" = 1 ] && changes=" with uncommitted changes"
outcome="exited"
[ "$command_time" = "not run" ] && outcome="not run: make deps failed"
echo
echo "== test-in-debian: Debian $release_number ($release) $(cat "$root/etc/debian_version"), $revision$changes"
echo "  macOS SDK  ${shared:-none (../shared absent: the macOS checks report themselves skipped)}"
versions
echo "  times      base $base_time, root $root_time, make deps $deps_time, command $command_time," \
  "in all $(minutes $((SECONDS - started)))"
echo "  \`$command\` $outcome with status $status"
exit "$status"
