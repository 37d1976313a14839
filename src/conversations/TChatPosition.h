// The side of a chat bubble.
#pragma once

enum class TChatPosition {
    cpLeft,   // another device's message
    cpRight,  // this device's message
};
