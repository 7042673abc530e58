// placeholder until the storage types land
namespace {}
