#include "gateway/mail_in.h"

#include <gmime/gmime.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "gateway/gateway_ident.h"
#include "gateway/in_headers.h"
#include "gateway/in_text.h"
#include "text/cp437.h"

namespace gateway {

namespace {

// What the daemon keeps of an address and of a subject or message id.
constexpr std::size_t kMaxSender = 50;
constexpr std::size_t kMaxHeadValue = 256;

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct Head {
  std::string name;
  std::string value;  // unfolded, undecoded
};

std::vector<Head> HeadsOf(GMimeMessage* message) {
  std::vector<Head> heads;
  GMimeHeaderList* list = g_mime_object_get_header_list(GMIME_OBJECT(message));
  const int count = g_mime_header_list_get_count(list);
  for (int i = 0; i < count; ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
    const char* raw = g_mime_header_get_raw_value(h);
    heads.push_back({g_mime_header_get_name(h), Unfolded(raw != nullptr ? raw : "")});
  }
  return heads;
}

std::vector<const Head*> FieldsNamed(const std::vector<Head>& heads, std::string_view name) {
  std::vector<const Head*> found;
  for (const Head& h : heads) {
    if (SameAsciiNoCase(h.name, name)) found.push_back(&h);
  }
  return found;
}

// A value fit for a line on standard error.
std::string Printable(std::string_view s) {
  std::string out;
  for (const char c : s.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    out.push_back(u < 0x20 || u >= 0x7F ? '?' : c);
  }
  return out;
}

// A sender whose address can travel through the box and back, and no longer than the
// daemon keeps.
bool IsPlainAddress(std::string_view address, std::string& reason) {
  if (!IsPlainAddrSpec(address)) {
    reason = "From: address '" + Printable(address) + "' is no plain local-part@domain";
    return false;
  }
  if (address.size() > kMaxSender) {
    reason = "From: address is longer than " + std::to_string(kMaxSender) + " characters";
    return false;
  }
  return true;
}

std::string LocalPartOf(std::string_view address) {
  return std::string(address.substr(0, address.rfind('@')));
}

std::string DomainOf(std::string_view address) {
  const std::size_t at = address.rfind('@');
  return std::string(at == std::string_view::npos ? "" : address.substr(at + 1));
}

// A reply to a program would start a mail loop or answer nobody.
bool IsFromMachine(const std::vector<Head>& heads, const GatewayOptions& options,
                   std::string& reason) {
  for (const Head* h : FieldsNamed(heads, "Auto-Submitted")) {
    const std::string v = AsciiLower(Unfolded(WithoutComments(h->value)));
    if (v != "no") {
      reason = "Auto-Submitted: " + Printable(v);
      return true;
    }
  }
  if (!FieldsNamed(heads, "List-Id").empty()) {
    reason = "List-Id: (mail of a list)";
    return true;
  }
  for (const Head* h : FieldsNamed(heads, "Precedence")) {
    const std::string v = AsciiLower(Unfolded(WithoutComments(h->value)));
    if (v == "bulk" || v == "list" || v == "junk") {
      reason = "Precedence: " + v;
      return true;
    }
  }
  for (const Head* h : FieldsNamed(heads, "X-Loop")) {
    std::string v = Unfolded(WithoutComments(h->value));
    if (v.size() >= 2 && v.front() == '<' && v.back() == '>') v = v.substr(1, v.size() - 2);
    if (SameAsciiNoCase(v, options.from)) {
      reason = "X-Loop: of this gateway";
      return true;
    }
  }
  for (const Head* h : FieldsNamed(heads, "Return-Path")) {
    std::string v = Unfolded(WithoutComments(h->value));
    std::erase(v, ' ');
    if (v == "<>") {
      reason = "null sender (Return-Path: <>)";
      return true;
    }
    if (v.size() >= 2 && v.front() == '<' && v.back() == '>') v = v.substr(1, v.size() - 2);
    if (SameAsciiNoCase(LocalPartOf(v), "mailer-daemon")) {
      reason = "Return-Path: of a MAILER-DAEMON";
      return true;
    }
  }
  return false;
}

// The sender's bare address, domain in lower case; false with a reason when From: does not
// name exactly one plain mailbox.
bool SenderOf(GMimeMessage* message, const std::vector<Head>& heads, std::string& sender,
              std::string& reason) {
  const std::vector<const Head*> from = FieldsNamed(heads, "From");
  if (from.size() != 1) {
    reason = from.empty() ? "no From: field" : "several From: fields";
    return false;
  }
  std::string plain = Unfolded(WithoutComments(from[0]->value));
  std::erase(plain, ' ');
  if (plain == "<>" || plain.empty()) {
    reason = "null sender (From: <>)";
    return false;
  }
  InternetAddressList* list = g_mime_message_get_from(message);
  if (list == nullptr || internet_address_list_length(list) != 1) {
    reason = "From: does not name exactly one mailbox";
    return false;
  }
  InternetAddress* address = internet_address_list_get_address(list, 0);
  if (!INTERNET_ADDRESS_IS_MAILBOX(address)) {
    reason = "From: names a group";
    return false;
  }
  const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
  const std::string bare = addr != nullptr ? addr : "";
  if (bare.empty()) {
    reason = "null sender (From: <>)";
    return false;
  }
  if (!IsPlainAddress(bare, reason)) return false;
  if (SameAsciiNoCase(LocalPartOf(bare), "mailer-daemon")) {
    reason = "From: a MAILER-DAEMON";
    return false;
  }
  sender = WithLowerDomain(bare);
  return true;
}

bool IsAuthenticated(const std::vector<Head>& heads, const GatewayOptions& options,
                     std::string_view fromDomain) {
  for (const Head* h : FieldsNamed(heads, "Authentication-Results")) {
    AuthResults results;
    // Only the receiving server's own results count: whoever sent the message may have
    // written any other.
    if (!ParseAuthenticationResults(h->value, results) ||
        !SameAsciiNoCase(results.authservId, options.authservId)) {
      continue;
    }
    if (ShowsAuthentic(results, fromDomain, options.acceptSpf)) return true;
  }
  return false;
}

std::string StampOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y%m%d%H%M%S", &local);
  return buffer;
}

// When the receiving server took the message. Its own Received: is the topmost one whose
// "by" names its authserv-id (servers name themselves alike in both); one written further
// down may be the sender's. With --trust-unauthenticated and no authserv-id, the topmost
// Received: stands for the server, as in a closed network every server is trusted. Else,
// and when that Received: has no readable date, the delivery wrote the file: its
// modification time. Date: is never used: the sender writes it.
std::string DateStampOf(const std::vector<Head>& heads, const GatewayOptions& options,
                        std::time_t fileTime) {
  for (const Head* h : FieldsNamed(heads, "Received")) {
    const ReceivedTrace trace = ParseReceived(h->value);
    if (!options.authservId.empty() && !SameAsciiNoCase(trace.byHost, options.authservId)) {
      continue;
    }
    GDateTime* date = g_mime_utils_header_decode_date(trace.date.c_str());
    if (date == nullptr) break;
    const std::time_t t = static_cast<std::time_t>(g_date_time_to_unix(date));
    g_date_time_unref(date);
    return StampOf(t);
  }
  return StampOf(fileTime);
}

bool IsUtf8Name(std::string_view charset) {
  const std::string c = AsciiLower(charset);
  return c == "utf-8" || c == "utf8";
}

// Mail labelled ISO-8859-1 or US-ASCII is often Windows-1252 in fact (quotes, "€"), or
// UTF-8. Windows-1252 holds both labels' printable characters, so such text is read as
// UTF-8 when it is well-formed UTF-8, else as Windows-1252.
bool IsLatin1Name(std::string_view charset) {
  const std::string c = AsciiLower(charset);
  return c == "iso-8859-1" || c == "iso8859-1" || c == "iso_8859-1" || c == "latin1" ||
         c == "latin-1" || c == "l1" || c == "us-ascii" || c == "ascii" || c == "cp819";
}

// The bytes converted from the charset to UTF-8; a byte sequence that is no character of
// the charset becomes U+FFFD, and so a visible "?", where a filter would drop it. False
// when the charset is unknown.
bool Converted(const std::string& bytes, const char* fromCharset, std::string& utf8) {
  // Plain iconv: GMime's own opener stands in another charset for one it does not know.
  iconv_t cd = iconv_open("UTF-8", g_mime_charset_iconv_name(fromCharset));
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  utf8.clear();
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      utf8 += "\xEF\xBF\xBD";  // EILSEQ, or EINVAL: a sequence cut off at the end
      ++in;
      --inLeft;
    }
  }
  char* out = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  utf8.append(buffer, static_cast<std::size_t>(out - buffer));
  iconv_close(cd);
  return true;
}

// The text of a part in UTF-8: transfer encoding undone, charset converted. Text in a
// charset that nothing here knows is read as UTF-8 where it is that, else as
// Windows-1252, so that its ASCII at least comes through.
std::string TextOf(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return {};
  GPtr<GMimeStream> decoded(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, decoded.get());
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
  const std::string bytes(reinterpret_cast<const char*>(array->data), array->len);
  const char* param = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  const std::string charset = param != nullptr ? param : "";
  if (IsUtf8Name(charset) || ((charset.empty() || IsLatin1Name(charset)) && IsUtf8(bytes))) {
    return bytes;
  }
  std::string text;
  if (!charset.empty() && !IsLatin1Name(charset) && Converted(bytes, charset.c_str(), text)) {
    return text;
  }
  // Where even that is missing, the bytes that are no UTF-8 come through as "?".
  if (IsUtf8(bytes) || !Converted(bytes, "WINDOWS-1252", text)) return bytes;
  return text;
}

struct Leaf {
  GMimeObject* object;
  std::vector<GMimeObject*> alternatives;  // the multipart/alternative parts around it
};

// Attached messages (message/rfc822) stay one leaf: their parts are not the sender's text.
void CollectLeaves(GMimeObject* object, std::vector<GMimeObject*> alternatives,
                   std::vector<Leaf>& leaves) {
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart",
                                    "alternative")) {
      alternatives.push_back(object);
    }
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      CollectLeaves(g_mime_multipart_get_part(multipart, i), alternatives, leaves);
    }
    return;
  }
  leaves.push_back({object, std::move(alternatives)});
}

bool IsTextPart(const Leaf& leaf, const char* subtype) {
  return GMIME_IS_PART(leaf.object) && !g_mime_part_is_attachment(GMIME_PART(leaf.object)) &&
         g_mime_content_type_is_type(g_mime_object_get_content_type(leaf.object), "text", subtype);
}

// Whether the leaf is another form of the text taken: it lies within the innermost
// multipart/alternative around that text.
bool IsAlternativeOf(const Leaf& leaf, const Leaf& chosen) {
  if (chosen.alternatives.empty()) return false;
  return std::find(leaf.alternatives.begin(), leaf.alternatives.end(),
                   chosen.alternatives.back()) != leaf.alternatives.end();
}

// The note that stands for a part left out. No square brackets: a vote is read from
// what stands between them.
std::string OmittedNote(GMimeObject* object) {
  char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));
  std::string note =
      std::string("<Anhang weggelassen: "_cp) + HeadValueToCp437(type != nullptr ? type : "?");
  g_free(type);
  if (GMIME_IS_PART(object)) {
    const char* name = g_mime_part_get_filename(GMIME_PART(object));
    if (name != nullptr && *name != '\0') {
      note += " \"" + HeadValueToCp437(name).substr(0, 80) + "\"";
    }
  }
  return note + ">";
}

// The body lines: the first text/plain part that is no attachment, else the first such
// text/html part as plain text; every other part as one note. Alternatives of the text
// taken are the same text once more and get no note.
std::vector<std::string> BodyLinesOf(GMimeMessage* message) {
  std::vector<Leaf> leaves;
  if (GMimeObject* top = g_mime_message_get_mime_part(message)) {
    CollectLeaves(top, {}, leaves);
  }
  const Leaf* chosen = nullptr;
  bool html = false;
  for (const Leaf& leaf : leaves) {
    if (IsTextPart(leaf, "plain")) {
      chosen = &leaf;
      break;
    }
  }
  if (chosen == nullptr) {
    for (const Leaf& leaf : leaves) {
      if (IsTextPart(leaf, "html")) {
        chosen = &leaf;
        html = true;
        break;
      }
    }
  }
  std::vector<std::string> lines;
  if (chosen != nullptr) {
    GMimeObject* part = chosen->object;
    std::string text = TextOf(GMIME_PART(part));
    const char* format = g_mime_object_get_content_type_parameter(part, "format");
    if (!html && format != nullptr && SameAsciiNoCase(format, "flowed")) {
      // The sender's lines, not those his program broke for sending.
      const char* delSp = g_mime_object_get_content_type_parameter(part, "delsp");
      text = Unflowed(text, delSp != nullptr && SameAsciiNoCase(delSp, "yes"));
    }
    lines = BodyToCp437Lines(html ? HtmlToText(text) : text);
  }
  for (const Leaf& leaf : leaves) {
    if (&leaf == chosen) continue;
    if (chosen != nullptr && IsAlternativeOf(leaf, *chosen)) continue;
    lines.push_back(OmittedNote(leaf.object).substr(0, kMaxBodyText));
  }
  // A mail without a body line is no mail to the daemon.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

bool ReadFile(const std::string& path, std::string& bytes, std::time_t& modified) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  modified = st.st_mtime;
  return true;
}

void AppendLine(std::string& outfile, char key, std::string_view value) {
  outfile.push_back(key);
  outfile += value;
  outfile += "\r\n";
}

MessageFate ConvertMessage(const GatewayOptions& options, const AddressLists& lists,
                           const std::string& boxName, const std::string& path,
                           std::string& outfile) {
  MessageFate fate{path, false, {}};
  std::string bytes;
  std::time_t modified = 0;
  if (!ReadFile(path, bytes, modified)) {
    fate.reason = "cannot be read";
    return fate;
  }
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (message == nullptr) {
    fate.reason = "is no RFC 5322 message";
    return fate;
  }
  const std::vector<Head> heads = HeadsOf(message.get());
  std::string why;
  if (IsFromMachine(heads, options, why)) {
    fate.reason = "from a program: " + why;
    return fate;
  }
  std::string sender;
  if (!SenderOf(message.get(), heads, sender, fate.reason)) return fate;
  if (SameAsciiNoCase(sender, options.from)) {
    fate.reason = "from the gateway's own address";
    return fate;
  }
  const std::string domain = DomainOf(sender);
  if (!options.trustUnauthenticated && !IsAuthenticated(heads, options, domain)) {
    fate.reason = "not authenticated: no Authentication-Results: of " +
                  Printable(options.authservId) + " shows a pass for " + domain;
    return fate;
  }
  std::string boxSender = sender;  // ASCII, and so CP437 too
  if (const Member* member = MemberByAddress(lists, sender)) {
    boxSender = BoxAddressOf(*member, boxName);
  } else if (SameAsciiNoCase(domain, boxName)) {
    // The daemon would take such an address for one of the box's own users.
    fate.reason = "the sender's domain is the box's name, and the sender is no member";
    return fate;
  }

  const char* subject = g_mime_message_get_subject(message.get());
  const char* messageId = g_mime_message_get_message_id(message.get());
  AppendLine(outfile, '#', NewMailIdent());
  if (messageId != nullptr && *messageId != '\0') {
    AppendLine(outfile, 'I',
               HeadValueToCp437("<" + std::string(messageId) + ">").substr(0, kMaxHeadValue));
  }
  AppendLine(outfile, 'V', boxSender.substr(0, kMaxHeadValue));
  AppendLine(outfile, 'A', HeadValueToCp437(options.from).substr(0, kMaxHeadValue));
  AppendLine(outfile, 'W',
             HeadValueToCp437(subject != nullptr ? subject : "").substr(0, kMaxHeadValue));
  AppendLine(outfile, 'E', DateStampOf(heads, options, modified));
  for (const std::string& line : BodyLinesOf(message.get())) AppendLine(outfile, ':', line);
  fate.taken = true;
  return fate;
}

}  // namespace

void ConvertMessages(const GatewayOptions& options, const AddressLists& lists,
                     const std::string& boxName, const std::vector<std::string>& paths,
                     std::string& outfile, std::vector<MessageFate>& fates) {
  fates.clear();
  for (const std::string& path : paths) {
    fates.push_back(ConvertMessage(options, lists, boxName, path, outfile));
  }
}

int RunIn(const GatewayOptions& options) {
  AddressLists lists;
  std::string error;
  std::string boxName;
  if (!LoadAddressLists(options.membersFile, "", "", lists, error) ||
      !BoxNameFor(options.boxName, ".", boxName, error)) {
    std::fprintf(stderr, "tallyrix-mail in: %s\n", error.c_str());
    return 2;
  }
  std::string outfile;
  std::vector<MessageFate> fates;
  ConvertMessages(options, lists, boxName, options.files, outfile, fates);
  for (const MessageFate& fate : fates) {
    if (!fate.taken) {
      std::fprintf(stderr, "tallyrix-mail in: %s: passed over: %s\n", fate.path.c_str(),
                   fate.reason.c_str());
    }
  }
  if (std::fwrite(outfile.data(), 1, outfile.size(), stdout) != outfile.size() ||
      std::fflush(stdout) != 0) {
    std::fputs("tallyrix-mail in: standard output cannot be written\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace gateway
