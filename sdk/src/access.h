// The stand-in's way into the SDK classes: handles, texts and records as the
// host tables take them. Only the SDK's own sources include this.
#pragma once

#include <string>
#include <string_view>

#include "c4d.h"
#include "customgui_gradient.h"
#include "maxon/logger.h"

struct standin::Access {
  // ---- texts
  // The text as host text for the length of one call: the text's own
  // reference, or a new one made from a literal (nullptr without memory).
  class HostText {
   public:
    explicit HostText(const maxon::String& text);
    HostText(const HostText&) = delete;
    HostText& operator=(const HostText&) = delete;
    ~HostText();
    const VhString* get() const { return text_; }

   private:
    VhString* text_ = nullptr;
    bool made_ = false;
  };
  // Takes over one reference the host handed out.
  static cinema::String Adopt(VhString* text);
  static std::string Utf8(const maxon::String& text);

  static const std::string& Path(const cinema::Filename& file) { return file.path_; }
  static cinema::Filename File(std::string path) {
    cinema::Filename file;
    file.path_ = std::move(path);
    return file;
  }
  static cinema::Filename Directory(const cinema::Filename& file) { return file.GetDirectory(); }

  // ---- values and records
  static VhValue* Value(const cinema::GeData& data) { return data.value_; }
  // The host's value, borrowed for the length of one call.
  static cinema::GeData View(VhValue* value) {
    return cinema::GeData(cinema::GeData::View{}, value);
  }

  static VhDescId Host(const cinema::DescID& id);
  static cinema::DescID Id(const VhDescId& raw);

  static cinema::Description Wrap(VhDescription* description) {
    return cinema::Description(description);
  }
  static VhDescription* Host(cinema::Description* description) { return description->host_; }

  static cinema::InitRenderStruct Record(const VhInitRenderStruct* host) {
    return cinema::InitRenderStruct(host);
  }
  // The host's own record, or a default one when the host sent none.
  static const VhInitRenderStruct* Host(const cinema::InitRenderStruct& irs);

  static maxon::GradientRenderData Wrap(VhGradientRenderData* data) {
    maxon::GradientRenderData wrapped;
    wrapped.data_ = data;
    return wrapped;
  }

  // ---- errors and places
  static const char* FileOf(const maxon::SourceLocation& where) { return where.file_; }
  static maxon::Int32 LineOf(const maxon::SourceLocation& where) { return where.line_; }
  static maxon::LoggerRef Logger(const char* id) { return maxon::LoggerRef(id); }

  // ---- resources
  static VhResource* Handle(const cinema::GeResource& resources) { return resources.resource_; }
  static const cinema::String& LoadString(cinema::GeResource& resources, cinema::Int32 id) {
    return resources.LoadString(id);
  }
  static void Free(cinema::GeResource& resources) { resources.Free(); }
};
