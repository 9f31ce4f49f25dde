#include "gateway/out_message.h"

#include <gmime/gmime.h>

#include <algorithm>

#include "gateway/gateway_ident.h"
#include "text/cp437.h"

namespace gateway {

namespace {

// CP437 to UTF-8, with TAB kept as such in the body and a blank in a head value, where the
// glyph that Cp437ToUtf8 shows for it would be out of place.
std::string Utf8Of(std::string_view cp437, bool keepTab) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = cp437.find('\t', start);
    out += text::Cp437ToUtf8(cp437.substr(start, tab - start));
    if (tab == std::string_view::npos) return out;
    out += keepTab ? '\t' : ' ';
    start = tab + 1;
  }
}

// The value as encoded words only, each of whole UTF-8 characters, one to a line.
std::string EncodedWords(const std::string& utf8) {
  std::string raw;
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = std::min(start + 39, utf8.size());
    while (end > start + 1 && end < utf8.size() &&
           (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
      --end;
    }
    gchar* base64 =
        g_base64_encode(reinterpret_cast<const guchar*>(utf8.data() + start), end - start);
    raw += " =?UTF-8?B?" + std::string(base64) + "?=\n";
    g_free(base64);
    start = end;
  }
  return raw;
}

void SetSubject(GMimeMessage* message, const std::string& utf8) {
  g_mime_message_set_subject(message, utf8.c_str(), "utf-8");
  // GMime leaves text that looks like an encoded word as it is, and a reader would decode
  // it into something else, line breaks included.
  if (utf8.find("=?") == std::string::npos) return;
  GMimeHeader* subject = g_mime_header_list_get_header(
      g_mime_object_get_header_list(GMIME_OBJECT(message)), "Subject");
  if (subject != nullptr) g_mime_header_set_raw_value(subject, EncodedWords(utf8).c_str());
}

void SetHeader(GMimeMessage* message, const char* name, const std::string& value) {
  g_mime_object_set_header(GMIME_OBJECT(message), name, value.c_str(), nullptr);
}

GMimeObject* TextPart(const InfileMail& mail) {
  std::string body;
  for (const std::string& line : mail.body) {
    body += Utf8Of(line, true);
    body += '\n';
  }
  GMimePart* part = g_mime_part_new_with_type("text", "plain");
  // The content goes in as it is: g_mime_text_part_set_text would convert it to the
  // narrowest charset that holds it.
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(body.data(), body.size());
  GMimeDataWrapper* content =
      g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
  g_object_unref(stream);
  g_mime_part_set_content(part, content);
  g_object_unref(content);
  g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  return GMIME_OBJECT(part);
}

}  // namespace

std::string NewMessageId(std::string_view from) {
  const std::string ident = NewMailIdent();
  const std::string_view unique = std::string_view(ident).substr(0, ident.find('@'));
  const std::size_t at = from.rfind('@');
  const std::string_view domain = at == std::string_view::npos ? "@localhost" : from.substr(at);
  return "<" + std::string(unique) + ".tallyrix" + std::string(domain) + ">";
}

std::string UsableMsgId(std::string_view refMsgId) {
  if (refMsgId.size() < 5 || refMsgId.front() != '<' || refMsgId.back() != '>') return "";
  const std::string_view inner = refMsgId.substr(1, refMsgId.size() - 2);
  const bool printable = std::all_of(inner.begin(), inner.end(), [](char c) {
    return c > ' ' && c < 0x7F && c != '<' && c != '>';
  });
  const std::size_t at = inner.find('@');
  if (!printable || at == 0 || at == std::string_view::npos || at + 1 == inner.size()) return "";
  return std::string(refMsgId);
}

std::string BuildMessage(const InfileMail& mail, const Route& route, const std::string& from,
                         const std::string& messageId) {
  GMimeMessage* message = g_mime_message_new(TRUE);
  g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, nullptr, from.c_str());
  g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, nullptr, route.address.c_str());
  if (route.kind == RouteKind::kPublication) {
    // A reply to a call for votes comes back to the daemon as a vote, as in the box.
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_REPLY_TO, nullptr, from.c_str());
  }
  if (!mail.subject.empty()) {
    SetSubject(message, Utf8Of(mail.subject, false));
  }
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message, now);
  g_date_time_unref(now);
  // GMime wants the identifier without its angle brackets.
  g_mime_message_set_message_id(message, messageId.substr(1, messageId.size() - 2).c_str());
  const bool reply = route.kind == RouteKind::kReply;
  const std::string answered = reply ? UsableMsgId(mail.refMsgId) : "";
  if (!answered.empty()) {
    SetHeader(message, "In-Reply-To", answered);
    SetHeader(message, "References", answered);
  }
  SetHeader(message, "X-Loop", from);
  SetHeader(message, "Auto-Submitted", reply ? "auto-replied" : "auto-generated");

  GMimeObject* part = TextPart(mail);
  g_mime_message_set_mime_part(message, part);
  g_object_unref(part);

  GMimeFormatOptions* format = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_UNIX);
  char* bytes = g_mime_object_to_string(GMIME_OBJECT(message), format);
  std::string result = bytes != nullptr ? bytes : "";
  g_free(bytes);
  g_mime_format_options_free(format);
  g_object_unref(message);
  return result;
}

}  // namespace gateway
