// Menu download: the model query and the file request.
//
// Model query 04 0F 08 c1..c8. Reply: 04 0F, the CRC-32 of the eight challenge bytes (LE32),
// the menu version (LE16), the model name's length L and the L name bytes.
//
// File request 06 03. Reply: 06 03, the file length F (LE32), the image version 01 00, then
// the F image bytes (MenuImage) and the tail, all in one frame; or, when the profile sends the
// file separately, the header frame 06 03 F 01 00 alone and then the F image bytes as a
// transfer of their own. A printer without a menu file answers F = 0.

#include "emulator/ByteCodec.h"
#include "emulator/CommandContext.h"
#include "emulator/MenuImage.h"

#include <algorithm>

namespace ps::emu {

namespace {

constexpr int kChallengeLength = 8;

bool AnswerModelQuery(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 2) != kChallengeLength || body.size() != 3 + kChallengeLength) return false;
    const QByteArray name = ctx.profile.model.toLatin1().left(255);
    QByteArray reply("\x04\x0F", 2);
    AppendLe32(reply, Crc32(body.sliced(3, kChallengeLength)));
    AppendLe16(reply, static_cast<std::uint32_t>(ctx.profile.menuVersion));
    reply.append(static_cast<char>(name.size()));
    reply.append(name);
    ctx.Reply(reply);
    ctx.note = QStringLiteral("model query");
    return true;
}

bool AnswerFileRequest(CommandContext& ctx) {
    const QByteArray image = MenuImage::Build(ctx.profile.ServedMenuFile(), ctx.faults.corruptZlib);
    const auto announced =
        ctx.faults.oversizedFileLength ? FaultPlan::kOversizedFileLength : static_cast<std::uint32_t>(image.size());
    QByteArray header("\x06\x03", 2);
    AppendLe32(header, announced);
    header.append("\x01\x00", 2);
    if (ctx.profile.fileInSeparateTransfer && !image.isEmpty()) {
        ctx.Reply(header);
        ctx.replies.push_back({image, ctx.now + std::max<std::int64_t>(ctx.profile.fileTransferGapMs, 0), false});
    } else {
        ctx.Reply(header + image);
    }
    ctx.note = QStringLiteral("file request: %1 image bytes, announced %2").arg(image.size()).arg(announced);
    return true;
}

}  // namespace

bool HandleDownloadCommand(QByteArrayView body, CommandContext& ctx) {
    if (ByteAt(body, 0) == 0x04 && ByteAt(body, 1) == 0x0F) return AnswerModelQuery(body, ctx);
    if (ByteAt(body, 0) == 0x06 && ByteAt(body, 1) == 0x03 && body.size() == 2) return AnswerFileRequest(ctx);
    return false;
}

}  // namespace ps::emu
