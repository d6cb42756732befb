# Sourced by run.sh: an emulated x86-64 machine whose kernel runs 32-bit
# programs, for hosts whose own kernel does not (the 32-bit Windows tests
# run there under Wine). The guest boots Debian's kernel with a small
# busybox initramfs, sees this machine's / read-only over virtio-9p and a
# writable share in the build tree, runs one job and powers off.
#
#   guest_prepare BUILD_DIR          unpacks the kernel and builds the initramfs
#                                    (both cached in BUILD_DIR/guest)
#   guest_run NAME TIMEOUT CMD...    runs CMD in the guest (as root, in /tmp);
#                                    its output goes to the terminal and to
#                                    BUILD_DIR/guest/NAME.log; returns its status
#   guest_stop                       stops a guest still running (by its PID)
#
# The share (BUILD_DIR/guest/share) is at the same path in the guest; what
# the guest keeps between runs (its Wine prefix) goes to share/cache.

VELLARO_GUEST_SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
VELLARO_GUEST_DIR=""
VELLARO_GUEST_PID=""
# The modules that mount a 9p share over virtio, in the order they load.
VELLARO_GUEST_MODULES="virtio_ring virtio_pci_modern_dev virtio_pci_legacy_dev virtio virtio_pci 9pnet 9pnet_virtio netfs fscache 9p"

guest_prepare() {
    VELLARO_GUEST_DIR="$1/guest"
    local dir="$VELLARO_GUEST_DIR"
    mkdir -p "$dir/share/cache"
    local kernel_dir="$dir/kernel"
    if ! ls "$kernel_dir"/boot/vmlinuz-* >/dev/null 2>&1; then
        # Debian's kernel, unpacked into the build tree (not installed): the
        # package the linux-image-amd64 meta-package names.
        local image
        image="$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -1)"
        if [ -z "$image" ]; then
            echo "run.sh: no Debian kernel package is known to apt (apt-get update?)" >&2
            return 1
        fi
        rm -rf "$dir/download" "$kernel_dir"
        mkdir -p "$dir/download" "$kernel_dir"
        (cd "$dir/download" && apt-get download "$image" >/dev/null 2>&1) || {
            echo "run.sh: cannot download $image for the guest" >&2
            return 1
        }
        # Only the kernel and the modules the initramfs loads.
        dpkg-deb --fsys-tarfile "$dir"/download/"$image"_*.deb |
            tar -x -C "$kernel_dir" --wildcards './boot/vmlinuz-*' '*/kernel/drivers/virtio/*' \
                '*/kernel/net/9p/*' '*/kernel/fs/9p/*' '*/kernel/fs/netfs/*' '*/kernel/fs/fscache/*'
        rm -rf "$dir/download"
    fi
    local vmlinuz release
    vmlinuz="$(ls "$kernel_dir"/boot/vmlinuz-* | head -1)"
    release="${vmlinuz##*/vmlinuz-}"
    local initrd="$dir/initramfs-$release.cpio.gz"
    local stamp
    stamp="$(sha256sum "$VELLARO_GUEST_SCRIPTS/guest-init" /bin/busybox | sha256sum | cut -c1-16)"
    if [ ! -f "$initrd" ] || [ "$(cat "$initrd.stamp" 2>/dev/null)" != "$stamp" ]; then
        local tree="$dir/initramfs"
        rm -rf "$tree"
        mkdir -p "$tree"/{bin,proc,sys,dev,newroot,modules}
        cp /bin/busybox "$tree/bin/busybox"
        local tool
        for tool in sh mount umount mkdir insmod switch_root echo sleep sync; do
            ln -s busybox "$tree/bin/$tool"
        done
        local module path
        for module in $VELLARO_GUEST_MODULES; do
            path="$(find "$kernel_dir/lib/modules/$release" -name "$module.ko" | head -1)"
            if [ -z "$path" ]; then
                echo "run.sh: the guest kernel has no module $module" >&2
                return 1
            fi
            cp "$path" "$tree/modules/"
        done
        cp "$VELLARO_GUEST_SCRIPTS/guest-init" "$tree/init"
        chmod +x "$tree/init"
        (cd "$tree" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$initrd.part"
        mv "$initrd.part" "$initrd"
        echo "$stamp" >"$initrd.stamp"
        rm -rf "$tree"
    fi
    VELLARO_GUEST_KERNEL="$vmlinuz"
    VELLARO_GUEST_INITRD="$initrd"
}

guest_stop() {
    if [ -n "$VELLARO_GUEST_PID" ]; then
        kill "$VELLARO_GUEST_PID" 2>/dev/null || true
        wait "$VELLARO_GUEST_PID" 2>/dev/null || true
        VELLARO_GUEST_PID=""
    fi
}

guest_run() {
    local name="$1" timeout="$2"
    shift 2
    local share="$VELLARO_GUEST_DIR/share"
    local log="$VELLARO_GUEST_DIR/$name.log"
    if ! command -v qemu-system-x86_64 >/dev/null; then
        echo "run.sh: qemu-system-x86_64 is missing (Debian's qemu-system-x86): the 32-bit programs cannot run" >&2
        return 125
    fi
    rm -f "$share/status"
    printf '%q ' "$@" >"$share/job.sh"
    echo >>"$share/job.sh"
    # The checkout, seen in the guest wherever it is (scripts/guest-init).
    local tree
    tree="$(dirname "$VELLARO_GUEST_SCRIPTS")"
    # Software emulation. Nehalem: with the emulated SMAP of -cpu max the
    # guest kernel oopses when a 32-bit process returns from an interrupt.
    # Paths go to the kernel in double quotes (they may hold spaces), and to
    # qemu with their commas doubled.
    qemu-system-x86_64 -machine q35 -cpu Nehalem -m 8192 -smp 2 -nographic -no-reboot -nic none \
        -kernel "$VELLARO_GUEST_KERNEL" -initrd "$VELLARO_GUEST_INITRD" \
        -append "console=ttyS0 quiet panic=1 vellaro_tree=\"$tree\" vellaro_share=\"$share\" vellaro_job=\"$share/job.sh\"" \
        -fsdev local,id=hostroot,path=/,readonly=on,security_model=none,multidevs=remap \
        -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
        -fsdev local,id=results,path="${share//,/,,}",security_model=none \
        -device virtio-9p-pci,fsdev=results,mount_tag=results \
        </dev/null >"$log" 2>&1 &
    VELLARO_GUEST_PID=$!
    local started=$SECONDS shown=0 lines
    while kill -0 "$VELLARO_GUEST_PID" 2>/dev/null; do
        if [ $((SECONDS - started)) -gt "$timeout" ]; then
            echo "run.sh: the guest run '$name' took longer than $timeout s; stopped" >&2
            guest_stop
            return 124
        fi
        lines="$(wc -l <"$log")"
        if [ "$lines" -gt "$shown" ]; then
            sed -n "$((shown + 1)),${lines}p" "$log" | tr -d '\r'
            shown=$lines
        fi
        sleep 1
    done
    wait "$VELLARO_GUEST_PID"
    local qemu_status=$?
    VELLARO_GUEST_PID=""
    sed -n "$((shown + 1)),\$p" "$log" | tr -d '\r'
    if [ ! -f "$share/status" ]; then
        # What the guest's first program could not do, in its own words.
        local why
        why="$(tr -d '\r' <"$log" | grep -o 'guest-init: .*' | tr '\n' ' ')"
        echo "run.sh: the guest run '$name' ended without a status: ${why:-the guest could not start or crashed}" \
            "(qemu exited $qemu_status; its console is in $log)" >&2
        return 125
    fi
    return "$(cat "$share/status")"
}
