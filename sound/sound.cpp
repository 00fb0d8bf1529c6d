/*
 * Sets volume, output path, 3D and bass through ioctl requests on the mixer device. Calls go
 * through the table that device points to, so a replacement table redirects them all. Volume,
 * path, 3D and bass calls open and close a descriptor of their own, while mixer_open leaves one in
 * mfd until mixer_close. oss_SetVolume records its argument in def_volume, which
 * audio_volume_change later subtracts from the gain it reads back.
 */
#include "sound/sound.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Negative until oss_SetVolume stores a level; audio_volume_change returns 0 while it is.
int def_volume = -1;
int mfd = -1;

namespace {

const char MixerPath[] = "/dev/mixer";

// The standard OSS requests.
const unsigned long ReadDevMask = 0x80044dfeUL;
const unsigned long WriteVolume = 0xc0044d00UL;
const unsigned long ReadOutGain = 0x80044d0dUL;
// The phone driver's own requests.
const unsigned long ReadRouting = 0x80044dedUL;
const unsigned long WriteOutPath = 0xc0044dfaUL;
const unsigned long Write3D = 0xc0044df8UL;
const unsigned long BassOn = 0xc0044de6UL;
const unsigned long BassOff = 0xc0044de7UL;

// open and ioctl are variadic in the C library, so the table needs these fixed-signature wrappers.
int sysOpen(const char *path, int flags)
{
    return ::open(path, flags);
}

int sysIoctl(int fd, unsigned long request, int *arg)
{
    return ::ioctl(fd, request, arg);
}

int sysClose(int fd)
{
    return ::close(fd);
}

const MixerDevice systemDevice = {sysOpen, sysIoctl, sysClose};
const MixerDevice *device = &systemDevice;

// The mixer descriptor must not leak into the player children.
int openMixer(int access)
{
    return device->open(MixerPath, access | O_CLOEXEC);
}

void report(const char *message)
{
    std::fprintf(stderr, "%s: %s\n", message, std::strerror(errno));
}

// Opens the device, sends one request with the value and closes again;
// 1 when the device cannot be opened.
int sendOnce(int access, unsigned long request, int value, const char *failure)
{
    int fd = openMixer(access);
    if (fd < 0) {
        report("Can't open mixer device");
        return 1;
    }
    // A refused request is only reported; the result is still 0.
    if (device->ioctl(fd, request, &value) < 0)
        report(failure);
    device->close(fd);
    return 0;
}

} // namespace

const MixerDevice &mixerDevice()
{
    return *device;
}

// Null restores the system table. The pointer is kept, not copied, so the table must outlive its
// use here.
void setMixerDevice(const MixerDevice *d)
{
    device = d ? d : &systemDevice;
}

int oss_SetVolume(int v)
{
    int fd = openMixer(O_RDWR);
    if (fd < 0) {
        report("Unable to open mixer device 1.");
        return -1;
    }
    int devmask = 0;
    // An unreadable mask counts as all channels present, so the write is still tried.
    if (device->ioctl(fd, ReadDevMask, &devmask) < 0)
        devmask = 0xffff;
    if (!(devmask & 1)) {
        device->close(fd);
        report("Unable to open mixer device 2.");
        return -1;
    }
    def_volume = v;
    const unsigned int u = static_cast<unsigned int>(v);
    // Moves the upper half down by 8 bits beside the lower half: 0x00320032 becomes 0x3200 |
    // 0x0032 = 0x3232.
    int value = static_cast<int>(((u & ~0xffffU) >> 8) | (u & 0xffffU));
    if (device->ioctl(fd, WriteVolume, &value) < 0) {
        device->close(fd);
        report("Unable to open mixer device 3.");
        return -1;
    }
    device->close(fd);
    return 0;
}

// Returns 0 on failure too, so callers cannot tell that from an unchanged volume.
int audio_volume_change()
{
    if (def_volume < 0)
        return 0;
    if (mixer_open() < 0)
        return 0;
    int gain = 0;
    if (device->ioctl(mfd, ReadOutGain, &gain) < 0) {
        std::fprintf(stderr, "volume %d rc \n", gain);
        mixer_close();
        return 0;
    }
    mixer_close();
    return gain - def_volume;
}

int ezxFixSound(int)
{
    // Path 6 stays unless the routing state reads 1 (path 4) or 2 (path 0); a failed read keeps it
    // too.
    int path = 6;
    int fd = openMixer(O_RDWR);
    if (fd < 0) {
        report("Can't open mixer device");
        return 1;
    }
    int state = 0;
    if (device->ioctl(fd, ReadRouting, &state) < 0)
        report("error input setting");
    else if (state == 1)
        path = 4;
    else if (state == 2)
        path = 0;
    if (device->ioctl(fd, WriteOutPath, &path) < 0)
        report("error setting output");
    device->close(fd);
    return 0;
}

int ezx3DFixSound(int on)
{
    return sendOnce(O_RDONLY, Write3D, on ? 3 : 0, "error setting output77");
}

int ezxTDFixSound(int v)
{
    // The driver reads nothing from the bass requests' argument.
    return sendOnce(O_RDONLY, v ? BassOff : BassOn, 0, "error setting output2");
}

// Overwrites mfd, so pair each call with mixer_close before the next.
int mixer_open()
{
    mfd = openMixer(O_WRONLY);
    return mfd;
}

void mixer_close()
{
    if (mfd != -1) {
        device->close(mfd);
        mfd = -1;
    }
}

bool mixer_available()
{
    const int fd = openMixer(O_RDWR);
    if (fd < 0)
        return false;
    device->close(fd);
    return true;
}
