#pragma once
// The requests a unit keeps for the supplier's server (Net_Message rows
// addressed "server": support requests, advertisements, business
// information). Nothing in the suite carries them to that server: a stored
// request is kept, and the window says so.

#include <QString>

class Connection;

namespace ServerRequest {

struct Request
{
    QString tag;   // "send_help", "send_gg", "send_mess"
    QString head;  // trimmed title
    QString heart; // trimmed text
    QString count; // advertisements: how often it is to be sent
};

// The writing unit, from the hub.
struct Writer
{
    QString networkId;
    QString networkName;
    QString companyId;
};

// Whether a request of the same kind with the same title and text is kept
// already (blanks around them aside).
bool isDuplicate(Connection &cn, const Request &r);
// Stores the request with a new row identity and the present time.
void store(Connection &cn, const Request &r, const Writer &w);

// The send of a window whose checks passed: a duplicate is refused with
// "该信息已经提交，毋须重复提交", else the request is stored and
// "信息已保存，尚未发往服务器" shown (both with `title`, information). False
// when nothing was stored (duplicate, or a failed write with its message).
bool send(const Request &r, const Writer &w, const QString &title);

} // namespace ServerRequest
