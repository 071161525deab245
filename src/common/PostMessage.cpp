/*
 * Registers one Qt event type and queues messages of that type for a receiver.
 */
#include "PostMessage.h"

#include <QCoreApplication>

QEvent::Type PostedMessageType()
{
    // Each registerEventType call hands out a new number, so the static keeps the first one for
    // senders and receivers alike.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CxPostedMessage::CxPostedMessage(unsigned m, uintptr_t w, intptr_t l, QString t)
    : QEvent(PostedMessageType()), msg(m), wParam(w), lParam(l), text(std::move(t))
{
}

void PostMessageTo(QObject* receiver, unsigned msg, uintptr_t wParam, intptr_t lParam)
{
    // postEvent takes ownership of the event, so it must be on the heap.
    if (receiver)
        QCoreApplication::postEvent(receiver, new CxPostedMessage(msg, wParam, lParam));
}

void PostMessageTo(QObject* receiver, unsigned msg, const QString& text)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new CxPostedMessage(msg, 0, 0, text));
}
