/*
 * Counts playback end messages and passes other events on to QObject.
 */
#include "PlaybackTestSupport.h"

#include "PostMessage.h"

bool EndCounter::event(QEvent* e)
{
    if (e->type() == PostedMessageType() && static_cast<CxPostedMessage*>(e)->msg == WM_PLAYBACK_END) {
        ++ends;
        return true;
    }
    return QObject::event(e);
}
