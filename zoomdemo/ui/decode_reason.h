// Why a picture could not be read, in the window's own language.
#pragma once

#include <QString>

#include "platform/picture.h"

namespace sorvel {

QString DecodeReason(platform::DecodeError error);

}  // namespace sorvel
