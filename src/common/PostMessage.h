// Posted window messages: a thread hands a message number with two values (and, where the
// message carries a text, the text itself) to a QObject; it is delivered on that object's
// thread through event(). Receivers test `event->type() == PostedMessageType()`.
#pragma once

#include <QEvent>
#include <QString>

#include <cstdint>

class QObject;

class CxPostedMessage : public QEvent {
public:
    CxPostedMessage(unsigned msg, uintptr_t wParam, intptr_t lParam, QString text = QString());

    unsigned msg;
    uintptr_t wParam;
    intptr_t lParam;
    // A text owned by the message, so that it is freed even when the receiver is gone.
    QString text;
};

// The event type of every posted message.
QEvent::Type PostedMessageType();

// Queues the message for `receiver`; safe from any thread. Messages to a receiver that is
// destroyed before delivery are dropped with it.
void PostMessageTo(QObject* receiver, unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);
void PostMessageTo(QObject* receiver, unsigned msg, const QString& text);
