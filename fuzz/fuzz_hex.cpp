// The three hex parsers and the commands assembled from menu texts. The input is lines of
// text (Latin-1): instruction class, item instruction, tail, set instruction, enter, save; then
// four bytes of value, a width and an item count.

#include "FuzzCheck.h"

#include "menu/HexText.h"
#include "protocol/Command.h"

using namespace ps;

namespace {

QString Cleaned(QStringView text) {
    QString out;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) out += c;
    return out;
}

bool IsHexPair(QChar hi, QChar lo) {
    return HexDigitValue(hi.unicode()) >= 0 && HexDigitValue(lo.unicode()) >= 0;
}

// The bytes as the menu writes them: "1B 1D 1E".
QString Spaced(QByteArrayView bytes) {
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += QLatin1Char(' ');
        out += BytesToText(bytes.sliced(i, 1));
    }
    return out;
}

void CheckParsers(QStringView text) {
    const QString digits = Cleaned(text);
    const QByteArray worker = WorkerHexToBytes(text);
    FUZZ_CHECK(worker.size() == digits.size() / 2);
    QByteArray valid;  // the pairs that are hexadecimal, in order
    for (qsizetype k = 0; k < worker.size(); ++k) {
        if (IsHexPair(digits[2 * k], digits[2 * k + 1])) {
            FUZZ_CHECK(worker[k] == static_cast<char>(HexDigitValue(digits[2 * k].unicode()) * 16 +
                                                      HexDigitValue(digits[2 * k + 1].unicode())));
            valid.append(worker[k]);
        } else {
            FUZZ_CHECK(worker[k] == '\0');
        }
    }
    FUZZ_CHECK(HexString2AnsiString(text, false) == valid);
    for (char c : HexString2AnsiString(text, true)) FUZZ_CHECK(c >= 32 && c <= 126);

    // Bytes written as text read back the same through each parser.
    const QString compact = BytesToText(worker);
    FUZZ_CHECK(compact.size() == 2 * worker.size());
    FUZZ_CHECK(WorkerHexToBytes(compact) == worker);
    FUZZ_CHECK(HexString2AnsiString(compact, false) == worker);
    if (!worker.isEmpty()) FUZZ_CHECK(StrideHexToBytes(Spaced(worker)) == worker);

    try {
        const QByteArray stride = StrideHexToBytes(text);
        FUZZ_CHECK(stride.size() == (text.size() - 1) / 3 + 1);
        for (qsizetype k = 0; k < stride.size(); ++k)
            FUZZ_CHECK(stride[k] == static_cast<char>(HexDigitValue(text[3 * k].unicode()) * 16 +
                                                      HexDigitValue(text[3 * k + 1].unicode())));
    } catch (const HexConversionError& e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }
}

// The bytes of a command field written as two-digit values with one character between them
// and none after the last; nullopt for a field that is not.
std::optional<QByteArray> StrideBytes(const QString& text) {
    if (text.size() % 3 != 2) return std::nullopt;
    try {
        return StrideHexToBytes(text);
    } catch (const HexConversionError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once: the message table is large, and building it per input would be most of the run.
    static const TGlobalString messages = TGlobalString::BuiltIn(TProgramLanguage::plEN);
    fuzz::FuzzInput in(data, size);
    const auto text = [&in] { return QString::fromLatin1(in.Line()); };
    TTagSections globals;
    globals.InstructionGetValueClass = text();
    TSettingItem item;
    item.GetInstruction = text();
    globals.InstructionTail = text();
    item.SetInstruction = text();
    globals.EnterInstruction = text();
    globals.SaveInstruction = text();
    const std::int32_t value = in.Int32();
    item.nParameterByte = in.Byte() % 5;
    const int itemCount = in.Byte() + (in.Byte() & 1);  // 0 .. 256

    for (const QString* field :
         {&globals.InstructionGetValueClass, &item.GetInstruction, &globals.InstructionTail, &item.SetInstruction})
        CheckParsers(*field);
    CheckParsers(QString::fromLatin1(in.All()));

    // Value encodings: a value that fits its width reads back the same; bytes of a width read
    // as a value encode to the same bytes where the encoding is one-to-one.
    const QByteArray encoded = EncodeValue(value, item.nParameterByte);
    if (ValueFitsWidth(value, item.nParameterByte)) {
        FUZZ_CHECK(encoded.size() == static_cast<qsizetype>(item.nParameterByte));
        FUZZ_CHECK(DecodeValue(encoded, item.nParameterByte) == value);
    }
    FUZZ_CHECK(ValueWidthRefusal(messages, item, value).isEmpty() == SetValueFitsWidth(value, item.nParameterByte));
    for (std::uint32_t width = 1; width <= 3; ++width) {
        const QByteArrayView raw = in.All().first(std::min<qsizetype>(width, in.All().size()));
        const std::optional<std::int32_t> decoded = DecodeValue(raw, width);
        FUZZ_CHECK(decoded.has_value() == (raw.size() >= 1 && raw.size() <= 3));
        const bool oneToOne =
            raw.size() == static_cast<qsizetype>(width) && !(width == 2 && raw == QByteArrayView("\x00\x80", 2));
        if (decoded && oneToOne) FUZZ_CHECK(EncodeValue(*decoded, width) == raw);
    }

    // Command assembly: made of well-formed fields, a command is exactly their bytes in order.
    const std::optional<QByteArray> cls = StrideBytes(globals.InstructionGetValueClass);
    const std::optional<QByteArray> id = StrideBytes(item.GetInstruction);
    const std::optional<QByteArray> tail = StrideBytes(globals.InstructionTail);
    if (cls && id && tail) {
        FUZZ_CHECK(StrideBytes(BuildItemReadCommand(globals, item)) == *cls + QByteArray("\x01", 1) + *id + *tail);
    }
    const std::optional<QString> page = BuildPageReadCommand(globals, QList<TSettingItem>(itemCount, item));
    FUZZ_CHECK(page.has_value() == (itemCount <= 255));
    if (page && cls && id && tail) {
        QByteArray expected = *cls + QByteArray(1, static_cast<char>(itemCount));
        for (int i = 0; i < itemCount; ++i) expected += *id;
        FUZZ_CHECK(StrideBytes(*page) == expected + *tail);
    }
    const std::optional<QByteArray> set = StrideBytes(item.SetInstruction.trimmed());
    const std::optional<QByteArray> enter = StrideBytes(globals.EnterInstruction);
    const std::optional<QByteArray> save = StrideBytes(globals.SaveInstruction);
    if (set && enter && save && tail) {
        FUZZ_CHECK(StrideBytes(BuildItemSetCommand(globals, item, value)) == *enter + *set + encoded + *tail + *save);
    }
    return 0;
}
