#pragma once
// A fresh database and a data module connected to it (silently, as the
// start-up connects), installed as the program's DM for the test.

#include "TestDatabase.h"

#include "shell/DataModule.h"

namespace vesk::test {

struct DataModuleFixture {
    explicit DataModuleFixture(FreshDatabase::Content content = FreshDatabase::Content::Schema)
        : db(content), dm(std::make_unique<TDM>())
    {
        DM = dm.get();
        dm->SilentReconnect = true;
        dm->PgConnection1.setParams(db.params());
        dm->PgConnection1.connect();
        dm->DBName = db.name();
        dm->DBUser = db.params().user;
        dm->SilentReconnect = false;
    }
    ~DataModuleFixture() { dm.reset(); }

    void exec(const QString& sql) { dm->PgConnection1.exec(sql); }
    QString scalar(const QString& sql) { return dm->PgConnection1.exec(sql).text(0, 0); }

    FreshDatabase db;
    std::unique_ptr<TDM> dm;
};

} // namespace vesk::test
