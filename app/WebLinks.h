// Every web address the program opens, in one place.
#pragma once

// The help page: an article about the program. Opened at start-up, on a
// confirmed exit and (with the query suffix) by the help link.
constexpr char kHelpPageUrl[] = "https://vellaro.example.org/blog/morvenna-assistant.html";
constexpr char kHelpLinkUrl[] = "https://vellaro.example.org/blog/morvenna-assistant.html?from=vellaro-1.3";
// Home page of the blog service that hosts the author's blog.
constexpr char kBlogHomeUrl[] = "https://blog.example.org/";
// Download pages of the sibling tools.
constexpr char kDunmarrowDownloadUrl[] = "https://vellaro.example.org/download/dunmarrow.html";
constexpr char kKestileDownloadUrl[] = "https://vellaro.example.org/download/kestile.html";
