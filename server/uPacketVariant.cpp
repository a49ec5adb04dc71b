// Data packets inside Variants, in the transport's encoding.
#include "platform/remote/Wire.h"
#include "uRDB.h"

// Packs a packet's wire bytes into a Variant and decodes them back with the matching Reader.
Variant PacketToVariant(const TDataPacket& packet)
{
    karst::remote::FrameBuffer buf;
    {
        karst::remote::Writer w(buf);
        w.dataPacket(packet);
    }
    // Copies the body out, because buf is destroyed on return.
    return Variant(Bytes(buf.body(), buf.body() + buf.bodySize()));
}

TDataPacket VariantToPacket(const Variant& v)
{
    const Bytes& b = v.asBytes();
    karst::remote::Reader r(b.data(), b.size());
    return r.dataPacket();
}
