/*
 * Holds the dial library's Russian texts for connection states and error codes as UTF-8 literals
 * and hands them out in Windows-1251. StateText and ErrorText look a code up in the two switch
 * tables and convert a hit with ToCp1251. An unknown code gives an empty string. A failure state
 * is first turned back into its error code. CopyOut then puts a result into a caller's fixed-size
 * buffer.
 */
#include "dialtexts.h"

#include <algorithm>
#include <utility>
#include <cstring>

namespace dial {

namespace {

// Unknown states give nullptr, which StateText turns into an empty string.
const char* stateUtf8(int state)
{
    switch (state) {
    case kOpenPort: return "Открытие порта...";
    case kPortOpened: return "Порт открыт.";
    case kConnectDevice: return "Набор номера...";
    case kDeviceConnected: return "Модем соединился.";
    case kAuthenticate: return "Проверка имени и пароля...";
    case kAuthenticated: return "Проверка завершена.";
    case kConnected: return "Соединение установлено.";
    case kDisconnected: return "Отключено.";
    default: return nullptr;
    }
}

const char* errorUtf8(int code)
{
    switch (code) {
    case kErrorInvalidHandle: return "Нет такого соединения.";
    case kErrorInvalidParameter: return "Неверные параметры набора номера.";
    case kErrorLinkDropped: return "Связь прервана.";
    case kErrorNoEntry: return "Соединение не найдено в телефонной книге.";
    case kErrorDeviceBusy: return "Модем занят другой программой.";
    case kErrorLineBusy: return "Линия занята.";
    case kErrorNoAnswer: return "Нет ответа.";
    case kErrorNoCarrier: return "Нет несущей: удаленный модем не ответил.";
    case kErrorNoDialtone: return "Нет гудка в линии.";
    case kErrorAuthentication: return "Сервер не принял имя пользователя или пароль.";
    case kErrorModemSilent: return "Модем не отвечает.";
    case kErrorNegotiation: return "Не удалось согласовать параметры связи с сервером.";
    case kErrorNoDevice: return "В соединении не указан модем.";
    case kErrorDeviceMissing: return "Модем не найден.";
    case kErrorDeviceAccess: return "Нет доступа к модему.";
    case kErrorBadSpeed: return "Неверная скорость порта в соединении.";
    case kErrorNoNumber: return "Не указан номер телефона.";
    case kErrorBadNumber: return "Номер телефона содержит недопустимые знаки.";
    case kErrorBadCredentials: return "Имя пользователя или пароль содержат недопустимые знаки.";
    case kErrorNoChat: return "Не найдена программа chat: установите пакет ppp.";
    case kErrorNoPppd: return "Не найдена программа pppd: установите пакет ppp.";
    case kErrorPppdAccess:
        return "Нет права запускать pppd: пользователь должен входить в группу, которой принадлежит pppd "
               "(обычно dip).";
    case kErrorStart: return "Не удалось запустить pppd.";
    case kErrorNoKernelPpp: return "В системе нет поддержки PPP (устройство /dev/ppp).";
    case kErrorPeerNotAuthenticated:
        return "pppd требует, чтобы сервер подтвердил себя паролем. Чтобы звонить без этого, "
               "администратор создает файл /etc/ppp/peers/pelmar со строкой noauth.";
    case kErrorModemRefused: return "Модем ответил ошибкой на команду.";
    case kErrorOpenDevice: return "Не удается открыть модем.";
    case kErrorPppdFailed: return "Программа pppd завершилась с ошибкой.";
    case kErrorChatFailed: return "Программа chat завершилась с ошибкой.";
    default: return nullptr;
    }
}

} // namespace

// Decodes one UTF-8 sequence per step and writes one byte for it, so the output has one byte per
// character. Example: bytes D0 9F give 0x10 from the lead byte, then (0x10 << 6) | 0x1F = 0x41F,
// which falls in 0x410–0x44F and becomes 0xC0 + 0xF = 0xCF.
std::string ToCp1251(const char* utf8)
{
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        unsigned code = *s;
        int more = 0;
        if (code >= 0xF0) {
            code &= 0x07;
            more = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            more = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            more = 1;
        }
        ++s;
        // Only continuation bytes (10xxxxxx) are taken. A sequence cut short, or ended by the
        // terminating zero, stops early and its partial code is mapped as it stands, so the loop
        // never reads past the end.
        for (; more > 0 && (*s & 0xC0) == 0x80; --more, ++s)
            code = (code << 6) | (*s & 0x3F);
        // Latin and Cyrillic; of the rest, the few signs the texts use
        static const std::pair<unsigned, char> signs[] = {
            {0x401, '\xA8'}, {0x451, '\xB8'}, {0xAB, '\xAB'}, {0xBB, '\xBB'}, {0x2014, '\x97'}, {0x2116, '\xB9'}};
        // Any code point outside ASCII, the 0x410–0x44F block and the signs table becomes '?'.
        char byte = '?';
        if (code < 0x80)
            byte = char(code);
        else if (code >= 0x410 && code <= 0x44F)
            byte = char(0xC0 + (code - 0x410));
        for (const auto& [sign, cp] : signs)
            if (code == sign)
                byte = cp;
        out += byte;
    }
    return out;
}

std::string StateText(int state)
{
    // A failure state carries its error code above the base: kFailureStateBase + 676 gives
    // ErrorText(676) plus CR LF. A code without text stays empty, without a line end.
    if (state >= kFailureStateBase) {
        const std::string reason = ErrorText(state - kFailureStateBase);
        return reason.empty() ? reason : reason + "\r\n";
    }
    const char* text = stateUtf8(state);
    return text ? ToCp1251(text) + "\r\n" : std::string();
}

std::string ErrorText(int code)
{
    const char* text = errorUtf8(code);
    return text ? ToCp1251(text) : std::string();
}

// Returns 0 and writes nothing for a null buffer or a size of zero or less. Otherwise it copies at
// most size - 1 bytes plus the zero, so size 1 yields only the terminator and returns 0.
int CopyOut(const std::string& text, char* out, int size)
{
    if (!out || size <= 0)
        return 0;
    const std::size_t n = std::min(text.size(), std::size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return int(n);
}

} // namespace dial
