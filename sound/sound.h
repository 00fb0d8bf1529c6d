#pragma once
// The phone's sound hardware, set directly on the OSS mixer "/dev/mixer":
// the master volume, the output gain check, the output routing, the 3D
// effect and the bass boost. Errors go to standard error only; callers
// ignore the results except for audio_volume_change().

// The last volume passed to oss_SetVolume (-1: none written yet).
extern int def_volume;
// The device opened by mixer_open (-1: closed).
extern int mfd;

// Writes the master volume; 0 on success, -1 on failure.
int oss_SetVolume(int v);
// The hardware's output gain minus def_volume, or 0 (nothing written yet,
// no device, failed read). Non-zero means someone else changed the volume.
int audio_volume_change();
// Routes the output by the driver's routing state; 0, or 1 without a device.
int ezxFixSound(int);
// The 3D effect on (non-zero) or off; 0, or 1 without a device.
int ezx3DFixSound(int on);
// Bass boost off for non-zero v, on for 0; 0, or 1 without a device.
int ezxTDFixSound(int v);
// Opens "/dev/mixer" write-only into mfd and returns the descriptor.
int mixer_open();
// Closes mfd when it is open and sets it to -1.
void mixer_close();
// Whether "/dev/mixer" can be opened for reading and writing (opened and
// closed again at once).
bool mixer_available();

// The calls that reach the device. Tests put a scripted device in place of
// the system's open/ioctl/close; every request passes a pointer to one
// 32-bit int.
struct MixerDevice
{
    int (*open)(const char *path, int flags);
    int (*ioctl)(int fd, unsigned long request, int *arg);
    int (*close)(int fd);
};

// The device in use; the system's calls unless replaced.
const MixerDevice &mixerDevice();
// Replaces the device calls; a null pointer restores the system's.
void setMixerDevice(const MixerDevice *device);
