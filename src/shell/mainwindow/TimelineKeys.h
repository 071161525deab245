// The timeline's keys in the main window: Home/End (the day's first and last footage), PgUp/PgDn
// (previous/next recording), Ctrl+Left/Right (previous/next alarm event), I and O (in and out
// marks). They act wherever the focus is in the window, the list included.
#pragma once

#include <Qt>

enum class TimelineKey { None, DayStart, DayEnd, PrevRecording, NextRecording, PrevAlarm, NextAlarm, MarkIn, MarkOut };

inline TimelineKey TimelineKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_Left)
            return TimelineKey::PrevAlarm;
        if (key == Qt::Key_Right)
            return TimelineKey::NextAlarm;
        return TimelineKey::None;
    }
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return TimelineKey::None;
    switch (key) {
    case Qt::Key_Home: return TimelineKey::DayStart;
    case Qt::Key_End: return TimelineKey::DayEnd;
    case Qt::Key_PageUp: return TimelineKey::PrevRecording;
    case Qt::Key_PageDown: return TimelineKey::NextRecording;
    case Qt::Key_I: return TimelineKey::MarkIn;
    case Qt::Key_O: return TimelineKey::MarkOut;
    default: return TimelineKey::None;
    }
}
