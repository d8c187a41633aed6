/*
 * Maps a decode error to a Chinese sentence, which Form1 shows under the path of the unreadable
 * file.
 */
#include "decode_reason.h"

namespace sorvel {

QString DecodeReason(platform::DecodeError error) {
    using platform::DecodeError;
    switch (error) {
        case DecodeError::None: break;
        case DecodeError::CannotOpen: return QStringLiteral("无法打开该文件。");
        case DecodeError::UnknownFormat: return QStringLiteral("该文件不是可识别格式的图片。");
        case DecodeError::Corrupt: return QStringLiteral("图片数据已损坏。");
        case DecodeError::Truncated: return QStringLiteral("文件不完整：图片数据提前结束。");
        case DecodeError::TooLarge: return QStringLiteral("图片尺寸太大。");
        case DecodeError::Unsupported: return QStringLiteral("不支持这种图片。");
        case DecodeError::OutOfMemory: return QStringLiteral("内存不足，无法读取图片。");
        case DecodeError::OverCallerLimits: return QStringLiteral("图片尺寸太大。");
        case DecodeError::NotWanted: return QStringLiteral("不支持这种图片。");
    }
    // Reached by None and by values outside the listed cases; without a default label, compilers
    // can warn when a new enumerator has no case.
    return QStringLiteral("无法读取图片。");
}

}  // namespace sorvel
