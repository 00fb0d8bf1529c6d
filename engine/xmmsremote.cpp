#include "engine/xmmsremote.h"

// There is one audio player per application folder, so every session
// number means that one.
void xmms_remote_stop(int)
{
    const xmmsplayer::Record r = xmmsplayer::readRecord();
    if (r.pid <= 0)
        return;
    if (!xmmsplayer::stopRecorded(r))
        xmmsplayer::removeRecord(r);   // left behind by a player that is gone
}
