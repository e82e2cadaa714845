#pragma once
// The Qt side's input events in the platform layer's own terms.

#include "platform/Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>

TShiftState ModifierState(Qt::KeyboardModifiers Modifiers);
TShiftState MouseState(const QMouseEvent* Event);
TKey KeyOf(const QKeyEvent* Event);
